#pragma once

// What the report writes to a file, gathered into chunks so that a file of
// many small pieces costs few system calls, and the file itself made whole
// under a name of its own before it replaces the one of its name.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace report {

// How much is gathered before a write (base::BufferedSink's room).
inline constexpr std::size_t kChunk = std::size_t{64} * 1024;

using Put = std::function<void(std::string_view)>;

// The file `path`, written by `write`, which hands its pieces to the Put it
// is given: under a name of its own until it is whole, then renamed over
// `path`; a failure leaves `path` as it was and nothing else behind.
// Failure: "open <path>: ..." or "write <path>: <system message>".
std::optional<base::Error> WriteFileInChunks(const std::string& path, const std::function<void(const Put&)>& write);

}  // namespace report
