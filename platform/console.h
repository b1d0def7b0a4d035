#pragma once

#include <string_view>

namespace platform {

// Writes a message to standard output unbuffered, with no line break added,
// writing again for whatever a write leaves until all of it is out. A console
// on Windows gets the text as UTF-16. A failed write ends the message; the
// failure is not reported: there is nowhere left to report it.
void PrintMessage(std::string_view utf8Text);

}  // namespace platform
