#include "platform/command_line.h"

namespace platform {

std::string quoteWindowsArgument(std::string_view arg) {
    if (arg.empty()) return "\"\"";
    const bool hasBlank = arg.find_first_of(" \t") != std::string_view::npos;
    const bool hasSpecial = arg.find_first_of("\"\\") != std::string_view::npos;
    if (!hasBlank && !hasSpecial) return std::string(arg);
    if (!hasSpecial) return "\"" + std::string(arg) + "\"";

    std::string out;
    std::size_t backslashes = 0;
    for (const char c : arg) {
        if (c == '\\') {
            ++backslashes;
        } else if (c == '"') {
            out.append(backslashes + 1, '\\');
            backslashes = 0;
        } else {
            backslashes = 0;
        }
        out += c;
    }
    if (hasBlank) {
        out.append(backslashes, '\\');
        out = "\"" + out + "\"";
    }
    return out;
}

std::string windowsCommandLine(std::string_view program, std::span<const std::string> args) {
    std::string line = quoteWindowsArgument(program);
    for (const std::string& arg : args) {
        line += ' ';
        line += quoteWindowsArgument(arg);
    }
    return line;
}

}  // namespace platform
