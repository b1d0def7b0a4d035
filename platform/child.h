#pragma once

// Running one program at a known path for collection-task: the environment
// and the folder are the caller's, nothing is searched for or inherited, and
// what the program prints is handed back.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "base/error.h"

namespace platform {

struct ChildRun {
    std::uint32_t status = 0;  // its exit status as the system gives it
    std::string output;        // standard output and standard error, as they came
};

// The most of a child's output that is kept; the rest is read and dropped.
inline constexpr std::size_t kChildOutputLimit = std::size_t{64} * 1024;

// Starts `program` (a full path), with `args`, in `folder`, with exactly the
// environment `environment` (NAME=value entries), standard input the null
// device and standard output and error on one pipe; waits for it to end. It
// runs in a job that is killed when this process ends, so nothing it started
// outlives a run that is stopped. Failure: "fork/exec <program>: <system
// message>", "read |0: <system message>", "wait: <system message>".
std::expected<ChildRun, base::Error> RunChild(std::string_view program, std::span<const std::string> args,
                                              std::span<const std::string> environment, std::string_view folder);

}  // namespace platform
