// What collection-task knows of the host (platform/host.h) for Windows.
#include "platform/host.h"

#include <windows.h>
// After windows.h, which they need.
#include <bcrypt.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <cstdio>
#include <vector>

#include "base/hex.h"
#include "platform/system_message.h"
#include "platform/windows/wide.h"

namespace platform {

namespace {

base::Error failure(std::string_view what, DWORD error) {
    return base::Error{std::string(what) + ": " + SystemMessage(static_cast<int>(error))};
}

}  // namespace

std::expected<std::string, base::Error> ComputerName() {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    if (!GetComputerNameW(name, &size)) return std::unexpected(failure("the computer name", GetLastError()));
    return fromWide(std::wstring_view(name, size));
}

std::expected<std::string, base::Error> WindowsFolder() {
    wchar_t path[MAX_PATH + 1] = {};
    const UINT n = GetSystemWindowsDirectoryW(path, MAX_PATH + 1);
    if (n == 0 || n > MAX_PATH) return std::unexpected(failure("the Windows folder", GetLastError()));
    return fromWide(std::wstring_view(path, n));
}

std::expected<std::string, base::Error> ProgramDataFolder() {
    PWSTR path = nullptr;
    const HRESULT hr = SHGetKnownFolderPath(FOLDERID_ProgramData, KF_FLAG_DEFAULT, nullptr, &path);
    if (FAILED(hr)) {
        CoTaskMemFree(path);
        return std::unexpected(failure("the program data folder", static_cast<DWORD>(hr)));
    }
    std::string folder = fromWide(path);
    CoTaskMemFree(path);
    return folder;
}

std::expected<std::string, base::Error> ProgramFolder() {
    for (DWORD size = MAX_PATH;; size *= 2) {
        std::vector<wchar_t> path(size);
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), size);
        if (n == 0) return std::unexpected(failure("this program's file", GetLastError()));
        if (n < size) {
            const std::wstring_view file(path.data(), n);
            return fromWide(file.substr(0, file.find_last_of(L'\\')));
        }
    }
}

std::expected<std::string, base::Error> RandomHex(std::size_t count) {
    std::vector<unsigned char> bytes(count);
    const NTSTATUS status =
        BCryptGenRandom(nullptr, bytes.data(), static_cast<ULONG>(count), BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (!BCRYPT_SUCCESS(status)) {
        return std::unexpected(failure("the system's random source", static_cast<DWORD>(status)));
    }
    std::string hex;
    for (const unsigned char b : bytes) base::AppendHexByte(hex, b);
    return hex;
}

std::string UtcTimeNow() {
    SYSTEMTIME t{};
    GetSystemTime(&t);
    char text[32];
    (void)std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02uZ", t.wYear, t.wMonth, t.wDay, t.wHour,
                        t.wMinute, t.wSecond);
    return text;
}

}  // namespace platform
