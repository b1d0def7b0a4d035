#pragma once

// A file's bytes read through a handle the caller opened and checked.

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "base/error.h"

namespace platform {

// The whole file `file` holds, `size` bytes when it was opened, into `out`,
// by ReadAtMost: never more than `limit` and one byte (FileTooLarge). A
// failed read is the system's message, of the kind the caller may act on
// (kBusy for a lock violation).
std::optional<base::Error> ReadThrough(HANDLE file, std::uint64_t size, std::size_t limit, std::string& out);

}  // namespace platform
