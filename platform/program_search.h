#pragma once

// How a program name is looked up on the executable search path, the parts
// that need no operating system.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class PathStyle { Posix, Windows };

// The directories of a PATH value, in order. Empty and relative entries are
// dropped, so the current directory is never searched. On Windows an entry
// may be written in double quotes ("C:\Program Files\Tools"), and a
// semicolon inside them belongs to the name.
std::vector<std::string> searchDirectories(std::string_view pathValue, PathStyle style);

// The extensions of a PATHEXT value, lowercased, each with its leading dot;
// ".com;.exe;.bat;.cmd" when the variable is unset or empty.
std::vector<std::string> pathExtensions(std::optional<std::string_view> pathext);

// The file names to try in each directory for `program` on Windows: the name
// itself first when it already ends in one of the extensions (compared without
// regard to case), then the name with each extension appended.
std::vector<std::string> windowsCandidateNames(std::string_view program, const std::vector<std::string>& extensions);

// The not-found text: exec: "powershell": executable file not found in $PATH
// (POSIX) or in %PATH% (Windows).
std::string notFoundText(std::string_view program, PathStyle style);

}  // namespace platform
