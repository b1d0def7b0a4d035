#pragma once

// The command's arguments as UTF-8 text, program name left out.

#include <string>
#include <vector>

namespace platform {

// POSIX: argv as it is. Windows: the command line as the system holds it
// (UTF-16), split as the C runtime splits it, whatever the code page.
std::vector<std::string> Arguments(int argc, char** argv);

}  // namespace platform
