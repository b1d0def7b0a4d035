#pragma once

// For doubles of GetSecurityInfo: the answer it gives, made from SDDL, with
// its out-parameters pointing into the descriptor, which the caller frees
// with LocalFree as it frees the real one's.

#include <windows.h>
// After windows.h:
#include <sddl.h>

inline DWORD AnswerSecurity(const wchar_t* sddl, PSID* owner, PSID* group, PACL* dacl, PACL* sacl,
                            PSECURITY_DESCRIPTOR* sd) {
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, sd, nullptr)) {
        return GetLastError();
    }
    BOOL defaulted = FALSE;
    BOOL present = FALSE;
    if (owner != nullptr) GetSecurityDescriptorOwner(*sd, owner, &defaulted);
    if (group != nullptr) GetSecurityDescriptorGroup(*sd, group, &defaulted);
    if (dacl != nullptr) GetSecurityDescriptorDacl(*sd, &present, dacl, &defaulted);
    if (sacl != nullptr) *sacl = nullptr;
    return ERROR_SUCCESS;
}
