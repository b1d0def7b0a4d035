#pragma once

// What the command does before anything else.

namespace platform {

// Libraries that Windows loads by name at run time come from System32 only,
// never from the executable's folder or the current one, which others may be
// able to write to. Nothing to do on POSIX.
void LoadLibrariesFromSystemOnly();

}  // namespace platform
