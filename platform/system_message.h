#pragma once

#include <string>

namespace platform {

// The operating system's text for an error number, to follow "open
// collection.txt: " and the like. POSIX: strerror's text with its first letter
// lowered ("is a directory"); Windows: the system's sentence as it stands, in
// US English where the system has it ("Access is denied."), otherwise in its
// default language.
std::string SystemMessage(int errorNumber);

// The system's text for lack of memory ("cannot allocate memory" on Linux).
std::string OutOfMemoryMessage();

}  // namespace platform
