#pragma once

#include <string_view>

namespace platform {

// Writes a message to standard output unbuffered, with no line break added,
// writing again for whatever a write leaves until all of it is out. A console
// on Windows gets the text as UTF-16. A failed write ends the message; the
// failure is not reported: there is nowhere left to report it.
void PrintMessage(std::string_view utf8Text);

// Whether the process was given a standard output at all. Asked before any
// file is opened: on POSIX a file opened later never takes its place, but
// fills it with the null device (robustOpen), where writes succeed.
bool StandardOutputIsOpen();

}  // namespace platform
