#pragma once

// The Windows runner's decisions that need no operating system, apart so that
// every build tests them. The constants are Windows' own values; the runner
// checks them against <windows.h>.

#include <cstdint>

#include "platform/runner_steps.h"

namespace platform {

inline constexpr std::uint32_t kErrorAccessDenied = 5;
inline constexpr std::uint32_t kErrorBrokenPipe = 109;
inline constexpr std::uint32_t kCtrlCEvent = 0;
inline constexpr std::uint32_t kCtrlBreakEvent = 1;
inline constexpr std::uint32_t kCtrlCloseEvent = 2;

// What one ReadFile on the child's output pipe means. A read that succeeds
// with zero bytes is a zero-byte write by the child, not the end of its
// output: only a broken pipe ends it.
PipeChunk classifyWindowsPipeRead(bool succeeded, std::uint32_t bytesRead, std::uint32_t lastError);

// Whether a query whose job assignment failed with `error` may run without
// our job: only on access denied, Windows' answer when it will not nest our job
// in the one the command runs in (which then still holds the query). Any other
// failure must not leave a query running unbound.
bool runsWithoutWindowsJob(std::uint32_t error);

// What the console control handler does, in this order.
struct StopSteps {
    void (*endQuery)();          // ends the running query's job, if any
    void (*restoreCodePages)();  // puts the console's code pages back
};

// Ctrl+C, Ctrl+Break and the console closing: the running query is ended
// first, so that it cannot switch the console's code pages again once they
// are back, then the code pages are put back. Other events change nothing.
// Either way the default handling, which ends the process, goes on after.
void stopOnWindowsConsoleControl(std::uint32_t event, const StopSteps& steps);

}  // namespace platform
