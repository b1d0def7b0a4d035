#pragma once

// The output file, created in the current working directory.

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "base/error.h"

namespace platform {

// An open file, to be closed with CloseOutputFile.
struct OutputFile {
    std::intptr_t handle;
};

// Opens `name` for reading and writing, creating it or truncating it to zero
// length, shared for reading and writing and not inherited by child processes.
// Failure: "open <name>: <system message>" ("is a directory" when a directory
// of that name is in the way).
std::expected<OutputFile, base::Error> CreateOutputFile(std::string_view name);

// Writes every byte, repeating short writes. Failure: "write <name>: <system
// message>".
std::optional<base::Error> WriteAll(OutputFile file, std::string_view name, std::string_view bytes);

// Closes the file; on Windows it is flushed first, since only a flush reports
// a deferred write error there. A failure here means the bytes may not have
// reached the disk (a deferred write error on a network share, say), so it
// reads as a write failure: "write <name>: <system message>".
std::optional<base::Error> CloseOutputFile(OutputFile file, std::string_view name);

}  // namespace platform
