#pragma once

// The form of a full Windows path that the system opens as it stands.

#include <string>
#include <string_view>

namespace platform {

// `fullPath` (as GetFullPathNameW gives it) with \\?\ before a drive's path
// (C:\drop becomes \\?\C:\drop) and \\?\UNC\ in place of the \\ of a
// share's (\\srv\drop becomes \\?\UNC\srv\drop); a path that already begins
// with \\?\, \\.\ or \??\, or is not full, is as it is. Opened in this form, a
// name is the file's own: Windows takes no part of it for a device, drops no
// trailing dot or blank, and puts no MAX_PATH limit on the whole ("Naming
// Files, Paths, and Namespaces").
std::u16string ExtendedPath(std::u16string_view fullPath);

}  // namespace platform
