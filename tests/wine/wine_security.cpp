// Linked into the collection-task the Wine tests run (wine/wine_tests.cmake):
// Wine keeps no security descriptor. It turns the one a folder is made with
// into Unix mode bits and, asked, makes one up from them, owned by the
// account Wine runs as (an administrator): the package's descriptor comes
// back as SYSTEM and that account with full control, inherited, and nothing
// else (a folder of mode 0700 or 0750); a folder made by mkdir (0755) comes
// back with Everyone allowed to read too. This double of GetSecurityInfo
// (GNU ld's --wrap of its import pointer) reads such a made-up descriptor
// back as the one it came from: the account Wine runs as is Administrators,
// and that one DACL the package's. Everything else is as Wine gives it, so
// a folder the tests plant is not the package's. On Windows the descriptor
// is the one the folder was made with; what is untried there is said in
// tests/README.md.
#include <windows.h>
// After windows.h:
#include <aclapi.h>
#include <sddl.h>

#include <string>

#include "link_time_doubles.h"
#include "security_answers.h"

extern "C" {
extern decltype(&GetSecurityInfo) REAL(GetSecurityInfo);
}

namespace {

std::wstring selfSid() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return L"";
    alignas(8) unsigned char buffer[256];
    DWORD size = 0;
    std::wstring out;
    if (GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size)) {
        LPWSTR text = nullptr;
        if (ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text)) {
            out = text;
            LocalFree(text);
        }
    }
    CloseHandle(token);
    return out;
}

void replaceAll(std::wstring& text, const std::wstring& from, const std::wstring& to) {
    for (std::size_t at = text.find(from); at != std::wstring::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

DWORD WINAPI readBack(HANDLE h, SE_OBJECT_TYPE type, SECURITY_INFORMATION what, PSID* owner, PSID* group, PACL* dacl,
                      PACL* sacl, PSECURITY_DESCRIPTOR* sd) {
    PSECURITY_DESCRIPTOR wine = nullptr;
    const DWORD got = REAL(GetSecurityInfo)(h, type, what, nullptr, nullptr, nullptr, nullptr, &wine);
    if (got != ERROR_SUCCESS) return got;
    LPWSTR text = nullptr;
    const BOOL converted =
        ConvertSecurityDescriptorToStringSecurityDescriptorW(wine, SDDL_REVISION_1, what, &text, nullptr);
    LocalFree(wine);
    if (!converted) return GetLastError();
    std::wstring sddl = text;
    LocalFree(text);
    const std::wstring self = selfSid();
    const std::wstring made = L"D:(A;OICI;FA;;;SY)(A;OICI;FA;;;" + self + L")";
    if (const std::size_t at = sddl.find(L"D:"); at != std::wstring::npos && sddl.substr(at) == made) {
        sddl = sddl.substr(0, at) + L"D:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;RC;;;OW)";
    }
    if (!self.empty()) replaceAll(sddl, self, L"BA");
    return AnswerSecurity(sddl.c_str(), owner, group, dacl, sacl, sd);
}

}  // namespace

extern "C" {
decltype(&GetSecurityInfo) WRAP(GetSecurityInfo) = readBack;
}
