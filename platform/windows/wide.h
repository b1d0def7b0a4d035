#pragma once

// Text at the Windows API boundary: UTF-16 in wchar_t, which is 16 bits wide
// on Windows.

#include <string>
#include <string_view>

#include "base/utf8.h"

namespace platform {

inline std::wstring toWide(std::string_view text) {
    const std::u16string u = base::utf8::ToUtf16(text);
    return std::wstring(u.begin(), u.end());
}

inline std::string fromWide(std::wstring_view text) {
    return base::utf8::FromUtf16(std::u16string(text.begin(), text.end()));
}

// A name the system gave, and back, exactly: an unpaired surrogate is kept
// (base::utf8::FromUtf16Exact), so the name opens again.
inline std::wstring toWideExact(std::string_view text) {
    const std::u16string u = base::utf8::ToUtf16Exact(text);
    return std::wstring(u.begin(), u.end());
}

inline std::string fromWideExact(std::wstring_view text) {
    return base::utf8::FromUtf16Exact(std::u16string(text.begin(), text.end()));
}

}  // namespace platform
