#pragma once

// The Windows command line for a program and its arguments.

#include <span>
#include <string>
#include <string_view>

namespace platform {

// One argument as the C runtime's command-line splitting gives it back: an
// argument with a blank or a tab is enclosed in double quotes, an inner double
// quote gets a backslash, a run of backslashes before a double quote (or before
// the closing quote) is doubled, and an empty argument is "".
std::string quoteWindowsArgument(std::string_view arg);

// The program name and the arguments, each quoted, joined by single blanks.
std::string windowsCommandLine(std::string_view program, std::span<const std::string> args);

}  // namespace platform
