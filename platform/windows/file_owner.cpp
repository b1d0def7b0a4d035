// File owners (platform/file_owner.h) for Windows.
#include <windows.h>
// After windows.h:
#include <aclapi.h>
#include <sddl.h>

#include "platform/file_owner.h"
#include "platform/windows/folder_path.h"
#include "platform/windows/handle.h"
#include "platform/windows/wide.h"

namespace platform {

std::optional<std::string> FileOwner(const std::string& folder, const std::string& name) {
    // READ_CONTROL alone: the owner is read even where the bytes may not be.
    const WindowsHandle file(CreateFileW(FolderEntryPath(folder, name).c_str(), READ_CONTROL,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.valid()) return std::nullopt;
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // owner points into descriptor and is not freed by itself, so descriptor must outlive the
    // lookups below.
    if (GetSecurityInfo(file.h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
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
        // On success both sizes are lengths without the terminating null, so the views hold just
        // the names; a name too long for its buffer fails here and falls to the SID text.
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
