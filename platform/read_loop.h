#pragma once

// The read loop both systems' ReadPlainFile share: a file of a size known
// when it was opened, read to its end, never more than a limit and one byte.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "base/error.h"

namespace platform {

// One read into `room` bytes at `into`: how many came, 0 at the end of the
// file, or the system's error.
using ReadSome = std::function<std::expected<std::size_t, base::Error>(char* into, std::size_t room)>;

// Reads the whole file into `out` through `read`. `size` is its size when it
// was opened: larger than `limit` is refused at once; otherwise the room is
// that size and one byte, so a file that has not changed ends with one read
// that gives 0. A file that grew since is read on, the room doubled each time
// it is full, up to `limit` and one byte: one byte past the limit refuses it
// (FileTooLarge), so no more than `limit` + 1 bytes are ever held.
std::optional<base::Error> ReadAtMost(std::uint64_t size, std::size_t limit, const ReadSome& read, std::string& out);

// The error of a file of more than `limit` bytes.
inline base::Error FileTooLarge(std::size_t limit) {
    return base::Error{"larger than " + std::to_string(limit) + " bytes", base::ErrorKind::kTooLarge};
}

}  // namespace platform
