#pragma once

// The code pages of the console that the queries share with the command.
// Windows PowerShell sets the output code page to UTF-8 when told to write
// UTF-8, and the change outlives it: the user's console would be left in code
// page 65001. Windows only.

namespace platform {

// Records the console's output and input code pages, the first time only, so
// that a later call cannot record a query's change. Returns whether there is a
// console at all.
bool saveWindowsConsoleCodePages();

// Puts back each recorded code page that has changed since.
void restoreWindowsConsoleCodePages();

}  // namespace platform
