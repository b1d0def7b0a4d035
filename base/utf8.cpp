#include "base/utf8.h"
#include "base/ascii.h"

#include <algorithm>

namespace base::utf8 {

namespace {

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

std::size_t SequenceLength(std::string_view s, std::size_t i) {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = at(i);
    if (c < 0x80) return 1;
    const std::size_t left = s.size() - i;
    if (c >= 0xC2 && c <= 0xDF) return left >= 2 && isContinuation(at(i + 1)) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (left < 3) return 0;
        const unsigned char c1 = at(i + 1);
        const unsigned char lo = c == 0xE0 ? 0xA0 : 0x80;
        const unsigned char hi = c == 0xED ? 0x9F : 0xBF;
        return c1 >= lo && c1 <= hi && isContinuation(at(i + 2)) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (left < 4) return 0;
        const unsigned char c1 = at(i + 1);
        const unsigned char lo = c == 0xF0 ? 0x90 : 0x80;
        const unsigned char hi = c == 0xF4 ? 0x8F : 0xBF;
        return c1 >= lo && c1 <= hi && isContinuation(at(i + 2)) && isContinuation(at(i + 3)) ? 4 : 0;
    }
    return 0;
}

char32_t Decode(std::string_view s, std::size_t i, std::size_t length) {
    const auto at = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(s[k])); };
    switch (length) {
        case 1: return at(i);
        case 2: return ((at(i) & 0x1F) << 6) | (at(i + 1) & 0x3F);
        case 3: return ((at(i) & 0x0F) << 12) | ((at(i + 1) & 0x3F) << 6) | (at(i + 2) & 0x3F);
        default:
            return ((at(i) & 0x07) << 18) | ((at(i + 1) & 0x3F) << 12) | ((at(i + 2) & 0x3F) << 6) | (at(i + 3) & 0x3F);
    }
}

void Append(std::string& out, char32_t cp) {
    char bytes[4];
    std::size_t n = 0;
    if (cp < 0x80) {
        bytes[n++] = static_cast<char>(cp);
    } else if (cp < 0x800) {
        bytes[n++] = static_cast<char>(0xC0 | (cp >> 6));
        bytes[n++] = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        bytes[n++] = static_cast<char>(0xE0 | (cp >> 12));
        bytes[n++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        bytes[n++] = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        bytes[n++] = static_cast<char>(0xF0 | (cp >> 18));
        bytes[n++] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        bytes[n++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        bytes[n++] = static_cast<char>(0x80 | (cp & 0x3F));
    }
    out.append(bytes, n);
}

std::u16string ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = SequenceLength(text, i);
        const char32_t cp = n == 0 ? 0xFFFD : Decode(text, i, n);
        i += n == 0 ? 1 : n;
        if (cp < 0x10000) {
            out += static_cast<char16_t>(cp);
        } else {
            out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        }
    }
    return out;
}

std::string FromUtf16(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        Append(out, cp);
    }
    return out;
}

namespace {

// An unpaired surrogate's three bytes at s[i], or 0 when there are none.
char16_t surrogateAt(std::string_view s, std::size_t i) {
    if (i + 2 >= s.size() || static_cast<unsigned char>(s[i]) != 0xED) return 0;
    const auto b1 = static_cast<unsigned char>(s[i + 1]);
    const auto b2 = static_cast<unsigned char>(s[i + 2]);
    if (b1 < 0xA0 || b1 > 0xBF || (b2 & 0xC0) != 0x80) return 0;
    return static_cast<char16_t>(0xD000 | ((b1 & 0x3F) << 6) | (b2 & 0x3F));
}

}  // namespace

std::u16string ToUtf16Exact(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    std::size_t plain = 0;  // where the text not yet converted begins
    for (std::size_t i = 0; i < text.size();) {
        if (const char16_t unit = surrogateAt(text, i); unit != 0) {
            out += ToUtf16(text.substr(plain, i - plain));
            out += unit;
            i += 3;
            plain = i;
        } else {
            ++i;
        }
    }
    return out + ToUtf16(text.substr(plain));
}

std::string FromUtf16Exact(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            ++i;  // a pair: converted with the text around it
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            out += FromUtf16(text.substr(plain, i - plain));
            out += static_cast<char>(0xED);
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
            plain = i + 1;
        }
    }
    return out + FromUtf16(text.substr(plain));
}

namespace {

// Upper-case forms, among non-ASCII characters, that contain ASCII letters:
// every such character of Unicode's full case mapping, with the rest of its
// upper-case form (a modifier letter or a combining mark) kept.
std::string_view asciiUpperOf(char32_t cp) {
    switch (cp) {
        case 0x00DF: return "SS";         // sharp s
        case 0x0131: return "I";          // dotless i
        case 0x0149: return "\xCA\xBCN";  // n preceded by apostrophe: U+02BC N
        case 0x017F: return "S";          // long s
        case 0x01F0: return "J\xCC\x8C";  // j with caron: J U+030C
        case 0x1E96: return "H\xCC\xB1";  // h with line below: H U+0331
        case 0x1E97: return "T\xCC\x88";  // t with diaeresis: T U+0308
        case 0x1E98: return "W\xCC\x8A";  // w with ring above: W U+030A
        case 0x1E99: return "Y\xCC\x8A";  // y with ring above: Y U+030A
        case 0x1E9A: return "A\xCA\xBE";  // a with right half ring: A U+02BE
        case 0xFB00: return "FF";
        case 0xFB01: return "FI";
        case 0xFB02: return "FL";
        case 0xFB03: return "FFI";
        case 0xFB04: return "FFL";
        case 0xFB05:
        case 0xFB06: return "ST";
        default: return {};
    }
}

}  // namespace

std::string UpperForAsciiSearch(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        // A run of ASCII goes in at once and is upper-cased where it stands.
        std::size_t end = i;
        while (end < text.size() && static_cast<unsigned char>(text[end]) < 0x80) ++end;
        if (end != i) {
            const std::size_t at = out.size();
            out.append(text.substr(i, end - i));
            for (std::size_t k = at; k < out.size(); ++k) out[k] = UpperAscii(out[k]);
            i = end;
            continue;
        }
        const std::size_t n = SequenceLength(text, i);
        if (n == 0) {
            out += kReplacement;
            ++i;
            continue;
        }
        const std::string_view mapped = asciiUpperOf(Decode(text, i, n));
        if (mapped.empty()) {
            out.append(text.substr(i, n));
        } else {
            out += mapped;
        }
        i += n;
    }
    return out;
}

bool ContainsUpperAscii(std::string_view text, std::string_view needle) {
    const bool ascii =
        std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii) return UpperForAsciiSearch(text).find(needle) != std::string::npos;
    const auto found = std::search(text.begin(), text.end(), needle.begin(), needle.end(),
                                   [](char t, char n) { return UpperAscii(t) == n; });
    return found != text.end() || needle.empty();
}

}  // namespace base::utf8
