#pragma once

// The path by which a folder's entry is opened on Windows.

#include <string>

namespace platform {

// The folder's full path in the form opened as it stands (ExtendedPath),
// and after it the name the listing gave, as it gave it (toWideExact): the
// name is never read as a path, a device or a name to trim. Where the full
// path cannot be had, the folder as given.
std::wstring FolderEntryPath(const std::string& folder, const std::string& name);

}  // namespace platform
