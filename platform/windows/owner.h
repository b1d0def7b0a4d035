#pragma once

// Who owns what a handle names, its security as SDDL, and a security
// descriptor made from SDDL.

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The owner of what `handle` (opened with READ_CONTROL, which GENERIC_READ
// holds) names, as DOMAIN\NAME, or the owner's SID as text (S-1-5-...)
// where no account name is known for it; nothing where the owner cannot be
// read (a file system that keeps none, an owner that may not be read).
std::optional<std::string> OwnerOf(HANDLE handle);

// The owner and DACL of what `handle` (opened with READ_CONTROL) names, as
// SDDL ("O:BAD:P(A;OICI;FA;;;SY)..."); the system's error where they cannot
// be read.
std::optional<std::string> SecurityTextOf(HANDLE handle, DWORD& error);

// A security descriptor made from `sddl`, freed when the value goes.
struct SecurityDescriptor {
    PSECURITY_DESCRIPTOR sd = nullptr;
    explicit SecurityDescriptor(std::string_view sddl);
    SecurityDescriptor(const SecurityDescriptor&) = delete;
    SecurityDescriptor& operator=(const SecurityDescriptor&) = delete;
    ~SecurityDescriptor();
};

}  // namespace platform
