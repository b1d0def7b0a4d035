// The command's arguments (platform/arguments.h) for Windows.
#include <windows.h>

// After windows.h, which it needs.
#include <shellapi.h>

#include "platform/arguments.h"
#include "platform/windows/wide.h"

namespace platform {

std::vector<std::string> Arguments(int, char**) {
    int count = 0;
    LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> out;
    if (args == nullptr) return out;
    for (int i = 1; i < count; ++i) out.push_back(fromWide(args[i]));
    LocalFree(args);
    return out;
}

}  // namespace platform
