#pragma once

#include <string_view>

namespace platform {

// Writes a message to standard output at once, in one write, unbuffered, with
// no line break added. Failures to write are not reported: there is nowhere
// left to report them.
void PrintMessage(std::string_view utf8Text);

}  // namespace platform
