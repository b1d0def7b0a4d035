#include "platform/program_search.h"
#include "base/ascii.h"

namespace platform {

namespace {

std::vector<std::string> split(std::string_view value, char separator) {
    std::vector<std::string> parts;
    for (;;) {
        const std::size_t end = value.find(separator);
        parts.emplace_back(value.substr(0, end));
        if (end == std::string_view::npos) return parts;
        value.remove_prefix(end + 1);
    }
}

bool isAbsolutePath(std::string_view path, PathStyle style) {
    if (style == PathStyle::Posix) return !path.empty() && path.front() == '/';
    const auto isSlash = [](char c) { return c == '\\' || c == '/'; };
    if (path.size() >= 2 && isSlash(path[0]) && isSlash(path[1])) return true;  // \\server\share
    const char drive = base::LowerAscii(path.empty() ? '\0' : path[0]);
    return path.size() >= 3 && drive >= 'a' && drive <= 'z' && path[1] == ':' && isSlash(path[2]);
}

}  // namespace

std::vector<std::string> searchDirectories(std::string_view pathValue, PathStyle style) {
    std::vector<std::string> entries;
    if (style == PathStyle::Posix) {
        entries = split(pathValue, ':');
    } else {
        // As cmd.exe reads it: a semicolon inside double quotes is part of the
        // name, and the quotes themselves are not.
        entries.emplace_back();
        bool quoted = false;
        for (const char c : pathValue) {
            if (c == '"') {
                quoted = !quoted;
            } else if (c == ';' && !quoted) {
                entries.emplace_back();
            } else {
                entries.back() += c;
            }
        }
    }
    std::vector<std::string> dirs;
    for (std::string& entry : entries) {
        if (isAbsolutePath(entry, style)) dirs.push_back(std::move(entry));
    }
    return dirs;
}

std::vector<std::string> pathExtensions(std::optional<std::string_view> pathext) {
    std::vector<std::string> exts;
    // An empty value counts as unset, or nothing could ever be found.
    const std::string_view value = pathext && !pathext->empty() ? *pathext : ".com;.exe;.bat;.cmd";
    for (std::string& e : split(value, ';')) {
        if (e.empty()) continue;
        if (e.front() != '.') e.insert(e.begin(), '.');
        exts.push_back(base::LowerAscii(e));
    }
    return exts;
}

std::vector<std::string> windowsCandidateNames(std::string_view program, const std::vector<std::string>& extensions) {
    std::vector<std::string> names;
    const std::string lowered = base::LowerAscii(program);
    for (const std::string& e : extensions) {
        if (lowered.size() > e.size() && lowered.ends_with(e)) {
            names.emplace_back(program);
            break;
        }
    }
    for (const std::string& e : extensions) names.push_back(std::string(program) + e);
    return names;
}

std::string notFoundText(std::string_view program, PathStyle style) {
    return "exec: \"" + std::string(program) + "\": executable file not found in " +
           (style == PathStyle::Posix ? "$PATH" : "%PATH%");
}

}  // namespace platform
