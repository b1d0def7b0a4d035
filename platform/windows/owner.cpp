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
