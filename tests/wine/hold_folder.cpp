// Holds a folder open as a user of a host may before the package comes:
// with the right to change its ACL and to add files, shared for reading,
// writing and deletion. hold_folder PATH READY GO opens PATH, creates
// READY, and once GO exists (or after a minute) does what the kept handle
// allows: it creates a file "through-the-handle" inside the folder it holds
// (by the handle, as NtCreateFile does with a root directory) and sets an
// ACL on it that gives Everyone full control (SetSecurityInfo), then ends:
// 0 when both were done, 1 when the open failed, 3 when either failed.
#include <windows.h>
// After windows.h:
#include <aclapi.h>
#include <sddl.h>

#include "create_through.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) return 2;
    HANDLE held = CreateFileW(argv[1], FILE_LIST_DIRECTORY | FILE_ADD_FILE | WRITE_DAC | READ_CONTROL,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (held == INVALID_HANDLE_VALUE) return 1;
    CloseHandle(CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    for (int i = 0; i < 600 && GetFileAttributesW(argv[3]) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(100);
    const bool made = CreateThrough(held, L"through-the-handle");
    PSECURITY_DESCRIPTOR open = nullptr;
    DWORD set = ERROR_INVALID_PARAMETER;
    if (ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;OICI;FA;;;WD)", SDDL_REVISION_1, &open, nullptr)) {
        PACL dacl = nullptr;
        BOOL present = FALSE;
        BOOL defaulted = FALSE;
        GetSecurityDescriptorDacl(open, &present, &dacl, &defaulted);
        set = SetSecurityInfo(held, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, dacl, nullptr);
        LocalFree(open);
    }
    CloseHandle(held);
    return made && set == ERROR_SUCCESS ? 0 : 3;
}
