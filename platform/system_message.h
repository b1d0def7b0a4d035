#pragma once

#include <string>

namespace hostinfo {

// The operating system's text for an error number, starting in lower case so
// that it reads on after "open collection.txt: " ("is a directory").
std::string systemMessage(int errorNumber);

// The system's text for lack of memory ("cannot allocate memory" on Linux).
std::string outOfMemoryMessage();

}  // namespace hostinfo
