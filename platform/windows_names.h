#pragma once

// Windows' rules for names that both commands apply: the names Windows
// takes for a device.

#include <string_view>

namespace platform {

// Whether `name`, a file or folder name, is one Windows takes for a device:
// CON, PRN, AUX, NUL, COM0 to COM9, LPT0 to LPT9 (also with the superscript
// digits ¹ ² ³), CONIN$ and CONOUT$, in any letter case, alone or before a
// dot.
bool IsDeviceName(std::string_view name);

}  // namespace platform
