#pragma once

// What the two runners share. Each runs a query in three steps, the same on
// both platforms: start the child with its output on a pipe, read the pipe to
// its end, then wait for the child and put the result together.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "platform/process.h"

namespace platform {

enum class PipeRead {
    Data,     // bytes arrived
    NoBytes,  // the child wrote zero bytes: keep reading
    End,      // every write end is closed: the output is complete
    Failed,   // the read failed; the error is the run's
};

// What one read of the child's output pipe gave.
struct PipeChunk {
    PipeRead kind = PipeRead::End;
    std::size_t size = 0;  // bytes read, for Data
    int error = 0;         // the system's error number, for Failed
};

// Everything the child printed, or why reading it stopped short.
struct ChildOutput {
    ProgramOutput bytes;
    std::optional<base::Error> readError;  // "read |0: <system message>"
};

// Reads the child's output pipe to its end, one `read` into the room it is
// given at a time. When there is no memory left for the output, the rest is
// still read and dropped: the child is not left blocked on a full pipe, it
// ends as it would have, and its exit status still counts. The read error is
// then the system's text for lack of memory.
ChildOutput readChildOutput(const std::function<PipeChunk(std::span<char> room)>& read);

// A finished run's result. A child that failed (`exitFailure`: its exit
// status, or the signal that ended it) says more than what was left unread,
// so that comes first; then a read error; then the output.
std::expected<ProgramOutput, base::Error> runResult(ChildOutput output, std::optional<base::Error> exitFailure);

// "exit status N": decimal below 0x10000, otherwise 0x and lowercase hex
// (Windows reports exception codes such as 0xc0000005 as exit statuses).
std::string exitStatusText(std::uint32_t status);

}  // namespace platform
