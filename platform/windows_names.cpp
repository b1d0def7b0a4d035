#include "platform/windows_names.h"

#include "base/ascii.h"

namespace platform {

bool IsDeviceName(std::string_view name) {
    const std::string_view stem = name.substr(0, name.find('.'));
    for (const std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
        if (base::EqualIgnoringAsciiCase(stem, device)) return true;
    }
    if (stem.size() < 4 || (!base::EqualIgnoringAsciiCase(stem.substr(0, 3), "COM") &&
                            !base::EqualIgnoringAsciiCase(stem.substr(0, 3), "LPT")))
        return false;
    const std::string_view digit = stem.substr(3);
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    // ¹ ² ³ in UTF-8, which Windows takes as the digits 1, 2 and 3 here.
    return (digit.size() == 1 && isDigit(digit[0])) || digit == "\xC2\xB9" || digit == "\xC2\xB2" ||
           digit == "\xC2\xB3";
}

}  // namespace platform
