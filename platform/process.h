#pragma once

// Running a program found on the executable search path and handing back
// everything it printed.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "base/error.h"

namespace platform {

// What a program wrote to its standard output, read straight into one buffer
// grown with realloc: no second copy is made on the way to the caller (while
// the buffer grows, realloc may copy it, and a large buffer's pages are often
// moved instead).
class ProgramOutput {
public:
    ProgramOutput() = default;
    // Copies, for scripted stand-ins. Throws std::bad_alloc when memory runs
    // out.
    ProgramOutput(std::string_view bytes);
    ProgramOutput(const std::string& bytes) : ProgramOutput(std::string_view(bytes)) {}
    ProgramOutput(ProgramOutput&& other) noexcept;
    ProgramOutput& operator=(ProgramOutput&& other) noexcept;
    ~ProgramOutput();

    // A pipe hands over at most its buffer size at a time; offering a read
    // more room gains nothing, and tools that check every byte of a read's
    // buffer (valgrind) would pay for all of it on every call.
    static constexpr std::size_t kReadSize = std::size_t{64} * 1024;

    // Room for the next read: kReadSize bytes, or none when memory has run
    // out.
    std::span<char> space();
    // The last read put `n` bytes at the start of space().
    void commit(std::size_t n);
    // Drops what was read and gives its memory back at once.
    void discard();

    std::string_view view() const { return {data_, size_}; }
    operator std::string_view() const { return view(); }

private:
    bool reserveRoom(std::size_t room);

    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// Starts `program`, located on PATH, with `args`. The child inherits the
// environment, the working directory and the console; its standard input is
// the null device and its standard error is never shown. Waits for it without a
// time limit and returns its standard output when it exits with status 0.
// Failures: the program is not found, cannot be started, ends with a non-zero
// status ("exit status N") or, on POSIX, is killed by a signal; its output
// cannot be read, memory for it included ("read |0: <system message>"); or
// waiting for it fails ("wait: <system message>").
std::expected<ProgramOutput, base::Error> RunProgram(std::string_view program, std::span<const std::string> args);

// The shape of RunProgram, so that callers can be handed a scripted stand-in.
using ProgramRunner = std::function<std::expected<ProgramOutput, base::Error>(std::string_view program,
                                                                              std::span<const std::string> args)>;

}  // namespace platform
