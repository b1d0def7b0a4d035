#pragma once

// A file made inside the folder a handle holds, through that handle (as
// NtCreateFile does with a root directory), not by the folder's path: what
// a user who kept a handle to a folder can still do.

#include <windows.h>
// After windows.h:
#include <winternl.h>

#include <cwchar>

inline bool CreateThrough(HANDLE folder, const wchar_t* name) {
    const auto bytes = static_cast<USHORT>(std::wcslen(name) * sizeof(wchar_t));
    UNICODE_STRING relative{bytes, bytes, const_cast<wchar_t*>(name)};
    OBJECT_ATTRIBUTES attributes{};
    InitializeObjectAttributes(&attributes, &relative, OBJ_CASE_INSENSITIVE, folder, nullptr);
    IO_STATUS_BLOCK io{};
    HANDLE file = nullptr;
    const NTSTATUS status =
        NtCreateFile(&file, GENERIC_WRITE | SYNCHRONIZE, &attributes, &io, nullptr, FILE_ATTRIBUTE_NORMAL,
                     FILE_SHARE_READ, FILE_CREATE, FILE_NON_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
    if (status < 0) return false;
    CloseHandle(file);
    return true;
}
