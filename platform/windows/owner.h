#pragma once

// Who owns what a handle names.

#include <windows.h>

#include <optional>
#include <string>

namespace platform {

// The owner of what `handle` (opened with READ_CONTROL, which GENERIC_READ
// holds) names, as DOMAIN\NAME, or the owner's SID as text (S-1-5-...)
// where no account name is known for it; nothing where the owner cannot be
// read (a file system that keeps none, an owner that may not be read).
std::optional<std::string> OwnerOf(HANDLE handle);

}  // namespace platform
