#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cwchar>

#include "standin_os.h"

void setBinaryStdout() { _setmode(_fileno(stdout), _O_BINARY); }

void setConsoleCodePagesToUtf8() {
    SetConsoleOutputCP(CP_UTF8);
    SetConsoleCP(CP_UTF8);
}

std::string standinFolder() {
    char path[MAX_PATH + 1] = {};
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string file(path, n);
    return file.substr(0, file.find_last_of("\\/"));
}

std::vector<std::string> environmentEntries() {
    std::vector<std::string> out;
    wchar_t* block = GetEnvironmentStringsW();
    for (const wchar_t* p = block; *p != L'\0'; p += std::wcslen(p) + 1) {
        if (*p == L'=') continue;  // not the per-drive "=C:=C:\..." entries
        const int n = WideCharToMultiByte(CP_UTF8, 0, p, -1, nullptr, 0, nullptr, nullptr);
        std::string entry(static_cast<std::size_t>(n), '\0');
        WideCharToMultiByte(CP_UTF8, 0, p, -1, entry.data(), n, nullptr, nullptr);
        entry.pop_back();
        out.push_back(entry);
    }
    FreeEnvironmentStringsW(block);
    return out;
}
