#pragma once

// The output file, created in the current working directory, and a file
// that replaces another only once it is written whole.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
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
// The command runs with privileges in folders others may have written to, so
// a link in place of the file is never followed and nothing of what it names
// changes: the name is opened without following a link and without
// truncating, the open file is checked (OpenedFileRefusal), and only then is
// it truncated. Failure: "open <name>: <text>", the system's message or the
// refusal's text ("is a directory" when a directory of that name is in the
// way; on POSIX a symbolic link gives the system's "too many levels of
// symbolic links").
std::expected<OutputFile, base::Error> CreateOutputFile(std::string_view name);

// What the check between opening and truncating needs to know of the file
// that was opened.
struct OpenedFile {
    bool directory = false;
    bool link = false;        // a reparse point (Windows): a symbolic link, a junction
    bool regular = false;     // a file on a disk: not a device, pipe, socket or FIFO
    std::uint64_t names = 1;  // its hard links, this name included
};

// Why the file opened as `name` is not written, or nothing when it may be:
// "open <name>: " and "is a directory", "is a symbolic link or junction", "is
// not a regular file" or "is a hard link (the file has <n> names)". A file
// with another name is refused because truncating it would empty that other
// file too.
std::optional<base::Error> OpenedFileRefusal(std::string_view name, const OpenedFile& file);

// Writes every byte, repeating short writes. Failure: "write <name>: <system
// message>".
std::optional<base::Error> WriteAll(const OutputFile& file, std::string_view name, std::string_view bytes);

// Closes the file; on Windows it is flushed first, since only a flush reports
// a deferred write error there. A failure here means the bytes may not have
// reached the disk (a deferred write error on a network share, say), so it
// reads as a write failure: "write <name>: <system message>".
std::optional<base::Error> CloseOutputFile(OutputFile& file, std::string_view name);

// A file being written under a name of its own beside `path`, which it
// replaces once written whole (CommitPendingFile): a reader of `path` sees
// the old file or the new one, never a part, and a link at `path` is
// replaced as itself, never followed. Failures name `path`.
struct PendingFile {
    OutputFile file;
    std::string path;
    std::string temporary;  // removed by Commit or Discard unless renamed
};

// Creates the temporary file, exclusively (a name that already exists,
// whatever it is, is never opened: the next one is tried), not inherited by
// child processes. Failure: "open <path>: <system message>".
std::expected<PendingFile, base::Error> CreatePendingFile(std::string_view path);

// CreatePendingFile with a temporary name of the caller's, which must not
// exist: one chosen so that nobody else can have (collection-task's has 128
// random bits). Failure: "open <temporary>: <system message>".
std::expected<PendingFile, base::Error> CreatePendingFileNamed(std::string_view path, std::string_view temporary);

// Closes the file as CloseOutputFile does and renames it over `path`; any
// failure removes the temporary file and leaves `path` as it was. Failure:
// "write <path>: <system message>".
std::optional<base::Error> CommitPendingFile(PendingFile& pending);

// Closes and removes the temporary file: nothing of it is left.
void DiscardPendingFile(PendingFile& pending);

// The temporary name of the `attempt`th try for `path`, made unlike any other
// process's by `process`: "<path>.<process, eight hex digits>-<attempt>.tmp".
std::string PendingName(std::string_view path, std::uint32_t process, unsigned attempt);

}  // namespace platform
