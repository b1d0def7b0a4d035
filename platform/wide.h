#pragma once

// Text at the Windows API boundary: UTF-16 in wchar_t, which is 16 bits wide
// on Windows.

#include <string>
#include <string_view>

#include "hostinfo/utf8.h"

namespace hostinfo {

inline std::wstring toWide(std::string_view text) {
    const std::u16string u = utf8::toUtf16(text);
    return std::wstring(u.begin(), u.end());
}

inline std::string fromWide(std::wstring_view text) {
    return utf8::fromUtf16(std::u16string(text.begin(), text.end()));
}

}  // namespace hostinfo
