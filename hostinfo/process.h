#pragma once

// The one thing the package asks of the operating system: run a program found
// on the executable search path and hand back everything it printed.

#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "hostinfo/error.h"

namespace hostinfo {

// Starts `program`, located on PATH, with `args`. The child inherits the
// environment, the working directory and the console; its standard input is
// the null device and its standard error is never shown. Waits for it without a
// time limit and returns its standard output when it exits with status 0.
// Failures: the program is not found, cannot be started, ends with a non-zero
// status ("exit status N") or, on POSIX, is killed by a signal.
std::expected<std::string, Error> runProgram(std::string_view program, std::span<const std::string> args);

// The shape of runProgram, so that callers can be handed a scripted stand-in.
using ProgramRunner =
    std::function<std::expected<std::string, Error>(std::string_view program, std::span<const std::string> args)>;

// "exit status N": decimal below 0x10000, otherwise 0x and lowercase hex
// (Windows reports exception codes such as 0xc0000005 as exit statuses).
std::string exitStatusText(std::uint32_t status);

}  // namespace hostinfo
