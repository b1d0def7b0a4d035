// The output file (platform/output_file.h) for Windows.
#include <windows.h>

#include <string>

#include "platform/output_file.h"
#include "platform/system_message.h"
#include "platform/windows/wide.h"

namespace platform {

namespace {

base::Error failure(std::string_view op, std::string_view name, DWORD err) {
    return base::Error{std::string(op) + " " + std::string(name) + ": " + SystemMessage(static_cast<int>(err))};
}

// What the check before truncating needs of an open handle, or the error of
// the call that could not tell.
std::expected<OpenedFile, DWORD> describe(HANDLE h) {
    SetLastError(ERROR_SUCCESS);
    const DWORD type = GetFileType(h);
    if (type == FILE_TYPE_UNKNOWN && GetLastError() != ERROR_SUCCESS) return std::unexpected(GetLastError());
    if (type != FILE_TYPE_DISK) return OpenedFile{.regular = false};
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info)) return std::unexpected(GetLastError());
    return OpenedFile{.directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                      .link = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0,
                      .regular = true,
                      .names = info.nNumberOfLinks};
}

}  // namespace

std::expected<OutputFile, base::Error> CreateOutputFile(std::string_view name) {
    const std::wstring path = toWide(name);
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, FALSE};
    // OPEN_ALWAYS and a truncation after the check give create-or-truncate
    // without CREATE_ALWAYS's refusal of an existing hidden or system file,
    // and without emptying anything before it is known to be a plain file.
    // FILE_FLAG_OPEN_REPARSE_POINT opens a symbolic link or junction itself
    // rather than what it names, so the check below sees and refuses it.
    const HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                                 OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD err = GetLastError();
        // A folder, or a link to one, cannot be opened as a file: say what is
        // in the way rather than "Access is denied.".
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
            const OpenedFile inTheWay{.directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                                      .link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0};
            // A folder or a link is always refused: the refusal is there.
            auto refusal = OpenedFileRefusal(name, inTheWay);
            if (refusal) return std::unexpected(std::move(*refusal));
        }
        return std::unexpected(failure("open", name, err));
    }
    OutputFile file{reinterpret_cast<std::intptr_t>(h)};
    const auto opened = describe(h);
    if (!opened) return std::unexpected(failure("open", name, opened.error()));
    if (auto refusal = OpenedFileRefusal(name, *opened)) return std::unexpected(std::move(*refusal));
    if (!SetEndOfFile(h)) return std::unexpected(failure("open", name, GetLastError()));
    return file;
}

void OutputFile::closeUnchecked() {
    if (handle_ != kClosed) CloseHandle(reinterpret_cast<HANDLE>(std::exchange(handle_, kClosed)));
}

std::optional<base::Error> WriteAll(const OutputFile& file, std::string_view name, std::string_view bytes) {
    const HANDLE h = reinterpret_cast<HANDLE>(file.handle());
    while (!bytes.empty()) {
        const DWORD chunk = bytes.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size());
        DWORD n = 0;
        if (!WriteFile(h, bytes.data(), chunk, &n, nullptr)) return failure("write", name, GetLastError());
        if (n == 0) return failure("write", name, ERROR_WRITE_FAULT);
        bytes.remove_prefix(n);
    }
    return std::nullopt;
}

std::optional<base::Error> CloseOutputFile(OutputFile& file, std::string_view name) {
    // CloseHandle does not report a deferred write error: data written behind
    // (a network share, a failing disk) is forced out and checked only by a
    // flush. The file is closed whether or not the flush succeeds.
    const HANDLE h = reinterpret_cast<HANDLE>(file.release());
    const DWORD flushError = FlushFileBuffers(h) ? ERROR_SUCCESS : GetLastError();
    const DWORD closeError = CloseHandle(h) ? ERROR_SUCCESS : GetLastError();
    if (flushError != ERROR_SUCCESS) return failure("write", name, flushError);
    if (closeError != ERROR_SUCCESS) return failure("write", name, closeError);
    return std::nullopt;
}

namespace {

// Tries enough names that only a folder full of planted ones runs out.
constexpr unsigned kPendingAttempts = 100;

// The temporary file, created exclusively: CREATE_NEW never opens what is
// there, a link included. Not shared: nobody else has any business with it.
HANDLE createExclusive(const std::string& temporary) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, FALSE};
    return CreateFileW(toWide(temporary).c_str(), GENERIC_WRITE, 0, &sa, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

}  // namespace

std::expected<PendingFile, base::Error> CreatePendingFileNamed(std::string_view path, std::string_view temporary) {
    std::string name(temporary);
    const HANDLE h = createExclusive(name);
    if (h == INVALID_HANDLE_VALUE) return std::unexpected(failure("open", name, GetLastError()));
    return PendingFile{OutputFile{reinterpret_cast<std::intptr_t>(h)}, std::string(path), std::move(name)};
}

std::expected<PendingFile, base::Error> CreatePendingFile(std::string_view path) {
    const std::uint32_t process = GetCurrentProcessId();
    for (unsigned attempt = 0;; ++attempt) {
        std::string temporary = PendingName(path, process, attempt);
        const HANDLE h = createExclusive(temporary);
        if (h != INVALID_HANDLE_VALUE) {
            return PendingFile{OutputFile{reinterpret_cast<std::intptr_t>(h)}, std::string(path), std::move(temporary)};
        }
        const DWORD err = GetLastError();
        if ((err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS) || attempt + 1 == kPendingAttempts) {
            return std::unexpected(failure("open", path, err));
        }
    }
}

std::optional<base::Error> CommitPendingFile(PendingFile& pending) {
    const std::wstring temporary = toWide(pending.temporary);
    auto closed = CloseOutputFile(pending.file, pending.path);
    if (!closed && !MoveFileExW(temporary.c_str(), toWide(pending.path).c_str(),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        closed = failure("write", pending.path, GetLastError());
    }
    if (closed) (void)DeleteFileW(temporary.c_str());
    return closed;
}

void DiscardPendingFile(PendingFile& pending) {
    pending.file = OutputFile();
    (void)DeleteFileW(toWide(pending.temporary).c_str());
}

}  // namespace platform
