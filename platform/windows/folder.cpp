// Reading a folder of untrusted files (platform/folder.h) for Windows.
#include <windows.h>

#include <algorithm>

#include "platform/folder.h"
#include "platform/system_message.h"
#include "platform/windows/folder_path.h"
#include "platform/windows/handle.h"
#include "platform/windows/owner.h"
#include "platform/windows/read_through.h"
#include "platform/windows/wide.h"

namespace platform {

namespace {

// The last error, of the kind a caller may act on.
base::Error systemError() {
    const DWORD error = GetLastError();
    const base::ErrorKind kind =
        error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND      ? base::ErrorKind::kNotFound
        : error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ? base::ErrorKind::kBusy
                                                                            : base::ErrorKind::kFailed;
    return base::Error{SystemMessage(static_cast<int>(error)), kind};
}

// A file another program (a virus scanner, an indexer, a backup) holds
// for a moment without sharing it is opened again a few times, a little
// later each time, before it counts as a bad file: as SQLite's os_win.c
// retries (winRetryIoerr). `open` returns the handle or INVALID_HANDLE_VALUE
// with the last error set.
template <class Open>
HANDLE openRetryingWhileBusy(Open open) {
    constexpr int kTries = 5;
    constexpr DWORD kWaitMs = 25;
    for (int attempt = 1;; ++attempt) {
        const HANDLE h = open();
        if (h != INVALID_HANDLE_VALUE || attempt == kTries) return h;
        const DWORD error = GetLastError();
        if (error != ERROR_SHARING_VIOLATION && error != ERROR_LOCK_VIOLATION) return h;
        Sleep(kWaitMs * static_cast<DWORD>(attempt));
        SetLastError(error);
    }
}

// 100-nanosecond intervals since 1601-01-01, to seconds since 1970-01-01.
std::int64_t unixSeconds(FILETIME t) {
    const std::int64_t ticks = (static_cast<std::int64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    return ticks / 10000000 - 11644473600;
}

std::wstring join(const std::string& folder, const std::string& name) { return FolderEntryPath(folder, name); }

}  // namespace

// The listing itself carries what is known of each entry: no thread would
// help.
std::expected<std::vector<FolderEntry>, base::Error> ListFolder(const std::string& folder, unsigned /*threads*/) {
    WIN32_FIND_DATAW found{};
    HANDLE find = FindFirstFileExW(join(folder, "*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                   FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) return std::unexpected(systemError());
    std::vector<FolderEntry> entries;
    do {
        const std::wstring_view name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        const DWORD a = found.dwFileAttributes;
        const bool plain = (a & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) == 0;
        entries.push_back({fromWideExact(name), plain, unixSeconds(found.ftLastWriteTime)});
    } while (FindNextFileW(find, &found));
    const DWORD err = GetLastError();
    FindClose(find);
    if (err != ERROR_NO_MORE_FILES) return std::unexpected(base::Error{SystemMessage(static_cast<int>(err))});
    return entries;
}

std::optional<base::Error> ReadPlainFile(const std::string& folder, const std::string& name, std::size_t limit,
                                         std::string& out, std::optional<std::string>* owner) {
    out.clear();
    if (owner != nullptr) owner->reset();
    // The link itself is opened, not what it leads to, and refused below.
    const std::wstring path = join(folder, name);
    const WindowsHandle file(openRetryingWhileBusy([&] {
        return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    }));
    if (!file.valid()) return systemError();
    if (GetFileType(file.h) != FILE_TYPE_DISK) return base::Error{"is not a regular file", base::ErrorKind::kRefused};
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file.h, &info)) return systemError();
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return base::Error{"is a symbolic link or junction", base::ErrorKind::kRefused};
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return base::Error{"is not a regular file", base::ErrorKind::kRefused};
    // From this handle: a share is not asked to open the file twice.
    if (owner != nullptr) *owner = OwnerOf(file.h);
    const std::uint64_t size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return ReadThrough(file.h, size, limit, out);
}

std::optional<base::Error> ReadFileInPieces(const std::string& path, std::size_t pieceSize,
                                            const std::function<bool(std::string_view)>& piece) {
    const WindowsHandle file(CreateFileW(toWide(path).c_str(), GENERIC_READ,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.valid()) return systemError();
    if (GetFileType(file.h) != FILE_TYPE_DISK) return base::Error{"is not a regular file", base::ErrorKind::kRefused};
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file.h, &info)) return systemError();
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return base::Error{"is not a regular file", base::ErrorKind::kRefused};
    std::string buffer(std::clamp<std::size_t>(pieceSize, 1, 1u << 30), '\0');
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.h, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) return systemError();
        if (got == 0 || !piece(std::string_view(buffer.data(), got))) return std::nullopt;
    }
}

}  // namespace platform
