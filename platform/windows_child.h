#pragma once

// The Windows runner's decisions that need no operating system, apart so that
// every build tests them. The constants are Windows' own values; the runner
// checks them against <windows.h>.

#include <cstdint>

namespace hostinfo {

inline constexpr std::uint32_t kCreateSuspended = 0x00000004;
inline constexpr std::uint32_t kExtendedStartupInfoPresent = 0x00080000;
inline constexpr std::uint32_t kCreateNoWindow = 0x08000000;
inline constexpr std::uint32_t kErrorBrokenPipe = 109;

// The flags a query is started with. It starts suspended, so that it is in
// its job object before it can start anything itself. With a console of our
// own it shares that console; without one Windows would open a visible console
// window for it, so it gets a hidden console of its own instead.
std::uint32_t childCreationFlags(bool haveConsole);

enum class PipeRead {
    Data,     // bytes arrived
    NoBytes,  // the child wrote zero bytes: keep reading
    End,      // every write end is closed: the output is complete
    Failed,   // the read failed; the error is the run's
};

// What one ReadFile on the child's output pipe means. A read that succeeds
// with zero bytes is a zero-byte write by the child, not the end of its
// output: only a broken pipe ends it.
PipeRead classifyPipeRead(bool succeeded, std::uint32_t bytesRead, std::uint32_t lastError);

}  // namespace hostinfo
