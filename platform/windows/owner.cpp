// Owners (platform/windows/owner.h).
#include <windows.h>
// After windows.h:
#include <aclapi.h>
#include <sddl.h>

#include "platform/windows/owner.h"
#include "platform/windows/wide.h"

namespace platform {

std::optional<std::string> OwnerOf(HANDLE handle) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                        &descriptor) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    std::optional<std::string> account;
    if (owner != nullptr) {
        wchar_t user[256];
        wchar_t domain[256];
        DWORD userSize = 256;
        DWORD domainSize = 256;
        SID_NAME_USE use{};
        if (LookupAccountSidW(nullptr, owner, user, &userSize, domain, &domainSize, &use)) {
            account = fromWideExact(std::wstring_view(domain, domainSize)) + "\\" +
                      fromWideExact(std::wstring_view(user, userSize));
        } else if (LPWSTR text = nullptr; ConvertSidToStringSidW(owner, &text)) {
            account = fromWideExact(text);
            LocalFree(text);
        }
    }
    LocalFree(descriptor);
    return account;
}

}  // namespace platform

namespace platform {

std::optional<std::string> SecurityTextOf(HANDLE handle, DWORD& error) {
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    constexpr SECURITY_INFORMATION kWhat = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    error = GetSecurityInfo(handle, SE_FILE_OBJECT, kWhat, &owner, nullptr, &dacl, nullptr, &descriptor);
    if (error != ERROR_SUCCESS) return std::nullopt;
    std::optional<std::string> out;
    LPWSTR text = nullptr;
    if (ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, kWhat, &text, nullptr)) {
        out = fromWide(text);
        LocalFree(text);
    } else {
        error = GetLastError();
    }
    LocalFree(descriptor);
    return out;
}

SecurityDescriptor::SecurityDescriptor(std::string_view sddl) {
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(toWide(sddl).c_str(), SDDL_REVISION_1, &sd, nullptr))
        sd = nullptr;
}

SecurityDescriptor::~SecurityDescriptor() {
    if (sd != nullptr) LocalFree(sd);
}

}  // namespace platform
