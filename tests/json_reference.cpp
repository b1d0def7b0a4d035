#include "json_reference.h"

#include "base/hex.h"
#include "base/utf8.h"

namespace reference {

namespace {

std::string hex4(unsigned value) {
    std::string out = "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += base::kHexDigits[(value >> shift) & 0xF];
    return out;
}

// The four hex digits at content[at], or -1.
long hexValue(std::string_view content, std::size_t at) {
    if (at + 4 > content.size()) return -1;
    long value = 0;
    for (std::size_t k = at; k < at + 4; ++k) {
        const int d = base::HexDigit(content[k]);
        if (d < 0) return -1;
        value = value * 16 + d;
    }
    return value;
}

}  // namespace

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const std::size_t n = base::utf8::SequenceLength(text, i);
            if (n == 0) {
                out += "\\ufffd";
                i += 1;
                continue;
            }
            const char32_t cp = base::utf8::Decode(text, i, n);
            if (cp == 0x2028 || cp == 0x2029) {
                out += hex4(static_cast<unsigned>(cp));
            } else {
                out += text.substr(i, n);
            }
            i += n;
            continue;
        }
        if (c == '"') {
            out += "\\\"";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == '<' || c == '>' || c == '&') {
            out += hex4(c);
        } else {
            out += static_cast<char>(c);
        }
        i += 1;
    }
    return out + "\"";
}

std::optional<std::string> DecodeStringContent(std::string_view content) {
    std::string out;
    std::size_t i = 0;
    while (i < content.size()) {
        const unsigned char c = static_cast<unsigned char>(content[i]);
        if (c == '"' || c < 0x20) return std::nullopt;
        if (c >= 0x80) {
            const std::size_t n = base::utf8::SequenceLength(content, i);
            if (n == 0) {
                out += base::utf8::kReplacement;
                i += 1;
            } else {
                out += content.substr(i, n);
                i += n;
            }
            continue;
        }
        if (c != '\\') {
            out += static_cast<char>(c);
            i += 1;
            continue;
        }
        if (i + 1 >= content.size()) return std::nullopt;
        const char e = content[i + 1];
        i += 2;
        switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                const long cp = hexValue(content, i);
                if (cp < 0) return std::nullopt;
                i += 4;
                if (cp >= 0xD800 && cp <= 0xDBFF && content.substr(i, 2) == "\\u") {
                    const long low = hexValue(content, i + 2);
                    if (low >= 0xDC00 && low <= 0xDFFF) {
                        base::utf8::Append(out,
                                           static_cast<char32_t>(0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00)));
                        i += 6;
                        break;
                    }
                }
                base::utf8::Append(out, cp >= 0xD800 && cp <= 0xDFFF ? 0xFFFD : static_cast<char32_t>(cp));
                break;
            }
            default: return std::nullopt;
        }
    }
    return out;
}

std::vector<std::string> AroundWords(std::string_view kind) {
    std::vector<std::string> texts;
    for (std::size_t before = 0; before <= 17; ++before) {
        for (const std::size_t after : {0, 1, 7, 8, 9}) {
            texts.push_back(std::string(before, 'a') + std::string(kind) + std::string(after, 'b'));
        }
    }
    return texts;
}

}  // namespace reference
