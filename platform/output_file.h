#pragma once

// The output file, created in the current working directory.

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <utility>

#include "base/error.h"

namespace platform {

// An open file, to be closed with CloseOutputFile, which checks the close. One
// still open when the value goes (a path that has already failed, memory
// running out included) is closed unchecked, so it never outlives the run.
class OutputFile {
public:
    OutputFile() = default;
    explicit OutputFile(std::intptr_t handle) : handle_(handle) {}
    OutputFile(OutputFile&& other) noexcept : handle_(std::exchange(other.handle_, kClosed)) {}
    OutputFile& operator=(OutputFile&& other) noexcept {
        if (this != &other) {
            closeUnchecked();
            handle_ = std::exchange(other.handle_, kClosed);
        }
        return *this;
    }
    ~OutputFile() { closeUnchecked(); }

    std::intptr_t handle() const { return handle_; }
    // Hands the handle over; the value is closed after.
    std::intptr_t release() { return std::exchange(handle_, kClosed); }

private:
    // -1 is no descriptor on POSIX and INVALID_HANDLE_VALUE on Windows.
    static constexpr std::intptr_t kClosed = -1;
    void closeUnchecked();

    std::intptr_t handle_ = kClosed;
};

// Opens `name` for reading and writing, creating it or truncating it to zero
// length, shared for reading and writing and not inherited by child processes.
// Failure: "open <name>: <system message>" ("is a directory" when a directory
// of that name is in the way).
std::expected<OutputFile, base::Error> CreateOutputFile(std::string_view name);

// Writes every byte, repeating short writes. Failure: "write <name>: <system
// message>".
std::optional<base::Error> WriteAll(const OutputFile& file, std::string_view name, std::string_view bytes);

// Closes the file; on Windows it is flushed first, since only a flush reports
// a deferred write error there. A failure here means the bytes may not have
// reached the disk (a deferred write error on a network share, say), so it
// reads as a write failure: "write <name>: <system message>".
std::optional<base::Error> CloseOutputFile(OutputFile& file, std::string_view name);

}  // namespace platform
