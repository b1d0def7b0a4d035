// The output file (platform/output_file.h) for Windows.
#include <windows.h>

#include <string>

#include "platform/output_file.h"
#include "platform/system_message.h"
#include "platform/windows/wide.h"

namespace platform {

namespace {

base::Error failure(std::string_view op, std::string_view name, DWORD err) {
    return base::Error{std::string(op) + " " + std::string(name) + ": " + systemMessage(static_cast<int>(err))};
}

}  // namespace

std::expected<OutputFile, base::Error> CreateOutputFile(std::string_view name) {
    const std::wstring path = toWide(name);
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, FALSE};
    // OPEN_ALWAYS and an explicit truncation give create-or-truncate without
    // CREATE_ALWAYS's refusal of an existing hidden or system file.
    const HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                                 OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD err = GetLastError();
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            return std::unexpected(base::Error{"open " + std::string(name) + ": is a directory"});
        }
        return std::unexpected(failure("open", name, err));
    }
    if (!SetEndOfFile(h)) {
        const DWORD err = GetLastError();
        CloseHandle(h);
        return std::unexpected(failure("open", name, err));
    }
    return OutputFile{reinterpret_cast<std::intptr_t>(h)};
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

}  // namespace platform
