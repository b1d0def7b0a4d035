#include "base/json_scan.h"

#include <vector>

#include "base/hex.h"

namespace base::json {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// 'x' for a printable ASCII byte, otherwise its value in hex.
std::string describe(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F) return std::string("'") + c + "'";
    std::string out = "byte 0x";
    AppendHexByte(out, u);
    return out;
}

std::optional<Error> digits(Cursor& c, std::string_view context) {
    if (AtEnd(c)) return UnexpectedEnd();
    if (!isDigit(c.s[c.i])) return Invalid(c.s, c.i, context);
    while (c.i < c.s.size() && isDigit(c.s[c.i])) ++c.i;
    return std::nullopt;
}

std::optional<Error> number(Cursor& c) {
    if (c.s[c.i] == '-') {
        ++c.i;
        if (AtEnd(c)) return UnexpectedEnd();
        if (!isDigit(c.s[c.i])) return Invalid(c.s, c.i, "in numeric literal");
    }
    if (c.s[c.i] == '0') {
        ++c.i;
    } else if (auto err = digits(c, "in numeric literal")) {
        return err;
    }
    if (c.i < c.s.size() && c.s[c.i] == '.') {
        ++c.i;
        if (auto err = digits(c, "after decimal point in numeric literal")) return err;
    }
    if (c.i < c.s.size() && (c.s[c.i] == 'e' || c.s[c.i] == 'E')) {
        ++c.i;
        if (c.i < c.s.size() && (c.s[c.i] == '+' || c.s[c.i] == '-')) ++c.i;
        if (auto err = digits(c, "in exponent of numeric literal")) return err;
    }
    return std::nullopt;
}

// A value that is no container, at the cursor.
std::optional<Error> scalar(Cursor& c) {
    const char b = c.s[c.i];
    if (b == '"') return String(c, nullptr);
    if (b == '-' || isDigit(b)) return number(c);
    if (b == 't') return Literal(c, "true");
    if (b == 'f') return Literal(c, "false");
    if (b == 'n') return Literal(c, "null");
    return Invalid(c.s, c.i, "looking for beginning of value");
}

// The four hex digits of a \u escape, from the 'u'; leaves the cursor on the
// last digit.
std::optional<Error> hex4(Cursor& c, char32_t& cp) {
    for (int k = 0; k < 4; ++k) {
        ++c.i;
        if (AtEnd(c)) return UnexpectedEnd();
        const int d = HexDigit(c.s[c.i]);
        if (d < 0) return Invalid(c.s, c.i, "in \\u hexadecimal character escape");
        cp = cp * 16 + static_cast<char32_t>(d);
    }
    return std::nullopt;
}

// Appends an escaped code point, the cursor on its last hex digit; a high
// surrogate takes the low one that follows it as a second escape, if there
// is one.
void appendCodePoint(Cursor& c, std::string& out, char32_t cp) {
    if (cp >= 0xD800 && cp <= 0xDBFF && c.s.substr(c.i + 1, 2) == "\\u") {
        Cursor low{c.s, c.i + 2};  // on the second escape's 'u'
        char32_t lowCp = 0;
        if (!hex4(low, lowCp) && lowCp >= 0xDC00 && lowCp <= 0xDFFF) {
            utf8::Append(out, 0x10000 + ((cp - 0xD800) << 10) + (lowCp - 0xDC00));
            c.i = low.i;
            return;
        }
    }
    utf8::Append(out, cp >= 0xD800 && cp <= 0xDFFF ? 0xFFFD : cp);
}

// A member's key and its colon, up to its value.
std::optional<Error> keyAndColon(Cursor& c) {
    if (auto err = ToKey(c)) return err;
    if (auto err = String(c, nullptr)) return err;
    return Colon(c);
}

}  // namespace

Error UnexpectedEnd() { return Error{"unexpected end of JSON input"}; }

Error Invalid(std::string_view s, std::size_t at, std::string_view context) {
    return Error{"invalid character " + describe(s[at]) + " " + std::string(context) + " (offset " +
                 std::to_string(at) + ")"};
}

Error NoTokenHere(const Cursor& c, std::string_view context) {
    return AtEnd(c) ? UnexpectedEnd() : Invalid(c.s, c.i, context);
}

std::optional<Error> Literal(Cursor& c, std::string_view word) {
    for (std::size_t k = 0; k < word.size(); ++k, ++c.i) {
        if (AtEnd(c)) return UnexpectedEnd();
        if (c.s[c.i] != word[k]) {
            return Invalid(c.s, c.i, "in literal " + std::string(word) + " (expecting '" + word[k] + "')");
        }
    }
    return std::nullopt;
}

std::optional<Error> String(Cursor& c, std::string* out) {
    ++c.i;  // opening quote
    if (out != nullptr) {
        // The decoded text is never longer than the input up to the closing
        // quote, which is at or after the next quote.
        out->clear();
        const std::size_t quote = c.s.find('"', c.i);
        if (quote != std::string_view::npos) out->reserve(quote - c.i);
    }
    for (;;) {
        const std::size_t start = c.i;
        c.i = TextRunEnd(c.s, c.i);
        if (out != nullptr) out->append(c.s.substr(start, c.i - start));
        if (AtEnd(c)) return UnexpectedEnd();
        const unsigned char b = static_cast<unsigned char>(c.s[c.i]);
        if (b == '"') {
            ++c.i;
            return std::nullopt;
        }
        if (b >= 0x80) {  // a byte that starts no well-formed sequence
            if (out != nullptr) *out += utf8::kReplacement;
            ++c.i;
            continue;
        }
        if (b < 0x20) return Invalid(c.s, c.i, "in string literal");
        ++c.i;  // backslash
        if (AtEnd(c)) return UnexpectedEnd();
        const char e = c.s[c.i];
        char plain = 0;
        switch (e) {
            case '"':
            case '\\':
            case '/': plain = e; break;
            case 'b': plain = '\b'; break;
            case 'f': plain = '\f'; break;
            case 'n': plain = '\n'; break;
            case 'r': plain = '\r'; break;
            case 't': plain = '\t'; break;
            case 'u': {
                char32_t cp = 0;
                if (auto err = hex4(c, cp)) return err;
                if (out != nullptr) appendCodePoint(c, *out, cp);
                break;
            }
            default: return Invalid(c.s, c.i, "in string escape code");
        }
        if (plain != 0 && out != nullptr) *out += plain;
        ++c.i;
    }
}

std::optional<Error> SkipValue(Cursor& c) {
    std::vector<char> open;  // the closing byte of each open container
    for (;;) {
        // A value starts at the next token.
        if (auto err = ToToken(c)) return err;
        const char b = c.s[c.i];
        if (b == '[' || b == '{') {
            auto filled = Open(c);
            if (!filled) return std::move(filled.error());
            if (*filled) {
                open.push_back(b == '[' ? ']' : '}');
                if (b == '{') {
                    if (auto err = keyAndColon(c)) return err;
                }
                continue;
            }
        } else if (auto err = scalar(c)) {
            return err;
        }
        // A value has ended here, and with it each container it completes.
        for (;;) {
            if (open.empty()) return std::nullopt;
            auto more = Next(c, open.back());
            if (!more) return std::move(more.error());
            if (*more) break;
            open.pop_back();
        }
        if (open.back() == '}') {
            if (auto err = keyAndColon(c)) return err;
        }
    }
}

std::optional<Error> End(Cursor& c) {
    SkipSpace(c);
    if (!AtEnd(c)) return Invalid(c.s, c.i, "after top-level value");
    return std::nullopt;
}

}  // namespace base::json
