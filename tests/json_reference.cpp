#include "json_reference.h"

#include <cstdint>

namespace reference {

namespace {

// --- UTF-8, by the table of well-formed byte sequences (Unicode 15, Table
// 3-7), written out rather than computed.

struct SequenceForm {
    unsigned char lead_lo, lead_hi;  // the first byte's range
    unsigned char second_lo, second_hi;
    int length;
};

constexpr SequenceForm kForms[] = {
    {0xC2, 0xDF, 0x80, 0xBF, 2}, {0xE0, 0xE0, 0xA0, 0xBF, 3}, {0xE1, 0xEC, 0x80, 0xBF, 3}, {0xED, 0xED, 0x80, 0x9F, 3},
    {0xEE, 0xEF, 0x80, 0xBF, 3}, {0xF0, 0xF0, 0x90, 0xBF, 4}, {0xF1, 0xF3, 0x80, 0xBF, 4}, {0xF4, 0xF4, 0x80, 0x8F, 4},
};

bool continuation(unsigned char b) { return b >= 0x80 && b <= 0xBF; }

// The length of the well-formed sequence at text[i] (a byte from 0x80), or 0.
std::size_t wellFormedLength(std::string_view text, std::size_t i) {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    for (const SequenceForm& form : kForms) {
        if (at(i) < form.lead_lo || at(i) > form.lead_hi) continue;
        const std::size_t n = static_cast<std::size_t>(form.length);
        if (i + n > text.size()) return 0;
        if (at(i + 1) < form.second_lo || at(i + 1) > form.second_hi) return 0;
        for (std::size_t k = 2; k < n; ++k) {
            if (!continuation(at(i + k))) return 0;
        }
        return n;
    }
    return 0;
}

std::uint32_t decodeSequence(std::string_view text, std::size_t i, std::size_t n) {
    const auto at = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(text[k])); };
    const std::uint32_t leadBits[] = {0, 0, 0x1F, 0x0F, 0x07};
    std::uint32_t cp = at(i) & leadBits[n];
    for (std::size_t k = 1; k < n; ++k) cp = cp * 64 + (at(i + k) & 0x3F);
    return cp;
}

void appendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp / 64));
        out += static_cast<char>(0x80 | (cp % 64));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp / 4096));
        out += static_cast<char>(0x80 | (cp / 64 % 64));
        out += static_cast<char>(0x80 | (cp % 64));
    } else {
        out += static_cast<char>(0xF0 | (cp / 262144));
        out += static_cast<char>(0x80 | (cp / 4096 % 64));
        out += static_cast<char>(0x80 | (cp / 64 % 64));
        out += static_cast<char>(0x80 | (cp % 64));
    }
}

constexpr std::string_view kDigits = "0123456789abcdef";

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string hex4(unsigned value) {
    std::string out = "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 0xF];
    return out;
}

// The four hex digits at text[at], or -1.
long hexValue(std::string_view text, std::size_t at) {
    if (at + 4 > text.size()) return -1;
    long value = 0;
    for (std::size_t k = at; k < at + 4; ++k) {
        const int d = hexDigit(text[k]);
        if (d < 0) return -1;
        value = value * 16 + d;
    }
    return value;
}

// --- The JSON grammar, by recursive descent over the whole text.

struct Failure {
    std::string text;
};

class Parser {
public:
    explicit Parser(std::string_view text) : s_(text) {}

    std::optional<std::expected<Value, std::string>> parse() {
        Value v;
        std::optional<Failure> f = value(v, 0);
        if (!f && !tooDeep_) {
            space();
            if (i_ < s_.size()) f = invalid("after top-level value");
        }
        if (tooDeep_) return std::nullopt;
        if (f) return std::unexpected(f->text);
        return v;
    }

private:
    bool isSpace(char c) const { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    void space() {
        while (i_ < s_.size() && isSpace(s_[i_])) ++i_;
    }

    Failure end() const { return Failure{"unexpected end of JSON input"}; }

    Failure invalid(std::string_view context) const {
        const unsigned char c = static_cast<unsigned char>(s_[i_]);
        std::string shown;
        if (c >= 0x20 && c <= 0x7E) {
            shown = std::string("'") + static_cast<char>(c) + "'";
        } else {
            shown = std::string("byte 0x") + kDigits[c >> 4] + kDigits[c & 0xF];
        }
        return Failure{"invalid character " + shown + " " + std::string(context) + " (offset " + std::to_string(i_) +
                       ")"};
    }

    // The byte at the cursor, or the failure of having none, or one that is
    // not `want`.
    std::optional<Failure> expect(char want, std::string_view context) {
        if (i_ == s_.size()) return end();
        if (s_[i_] != want) return invalid(context);
        ++i_;
        return std::nullopt;
    }

    std::optional<Failure> value(Value& v, std::size_t depth) {
        if (depth > kMaxDepth) {
            tooDeep_ = true;
            return Failure{};
        }
        space();
        if (i_ == s_.size()) return end();
        switch (s_[i_]) {
            case '{': return object(v, depth);
            case '[': return array(v, depth);
            case '"': v.kind = Value::Kind::String; return string(v.text);
            case 't': v.kind = Value::Kind::Bool; return word("true");
            case 'f': v.kind = Value::Kind::Bool; return word("false");
            case 'n': v.kind = Value::Kind::Null; return word("null");
            default:
                if (s_[i_] == '-' || (s_[i_] >= '0' && s_[i_] <= '9')) {
                    v.kind = Value::Kind::Number;
                    return number();
                }
                return invalid("looking for beginning of value");
        }
    }

    // Past the opening bracket of a container that closes with `close`:
    // whether it is empty (then its closer is passed too).
    std::expected<bool, Failure> opensEmpty(char close) {
        ++i_;
        space();
        if (i_ == s_.size()) return std::unexpected(end());
        if (s_[i_] != close) return false;
        ++i_;
        return true;
    }

    // After an element or a member: whether another follows (the comma is
    // passed) or the container closes (its closer is passed).
    std::expected<bool, Failure> another(char close, std::string_view context) {
        space();
        if (i_ == s_.size()) return std::unexpected(end());
        if (s_[i_] != ',' && s_[i_] != close) return std::unexpected(invalid(context));
        return s_[i_++] == ',';
    }

    std::optional<Failure> array(Value& v, std::size_t depth) {
        v.kind = Value::Kind::Array;
        auto empty = opensEmpty(']');
        if (!empty) return empty.error();
        for (bool more = !*empty; more;) {
            v.elements.emplace_back();
            if (auto f = value(v.elements.back(), depth + 1)) return f;
            auto next = another(']', "after array element");
            if (!next) return next.error();
            more = *next;
        }
        return std::nullopt;
    }

    std::optional<Failure> object(Value& v, std::size_t depth) {
        v.kind = Value::Kind::Object;
        auto empty = opensEmpty('}');
        if (!empty) return empty.error();
        for (bool more = !*empty; more;) {
            space();
            if (i_ == s_.size()) return end();
            if (s_[i_] != '"') return invalid("looking for beginning of object key string");
            std::string key;
            if (auto f = string(key)) return f;
            space();
            if (auto f = expect(':', "after object key")) return f;
            v.keys.push_back(std::move(key));
            v.elements.emplace_back();
            if (auto f = value(v.elements.back(), depth + 1)) return f;
            auto next = another('}', "after object key:value pair");
            if (!next) return next.error();
            more = *next;
        }
        return std::nullopt;
    }

    std::optional<Failure> word(std::string_view w) {
        for (const char want : w) {
            if (auto f = expect(want, "in literal " + std::string(w) + " (expecting '" + want + "')")) return f;
        }
        return std::nullopt;
    }

    std::optional<Failure> digitsAfter(std::string_view context) {
        if (i_ == s_.size()) return end();
        if (s_[i_] < '0' || s_[i_] > '9') return invalid(context);
        while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
        return std::nullopt;
    }

    // -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?
    std::optional<Failure> number() {
        if (s_[i_] == '-') ++i_;
        if (i_ < s_.size() && s_[i_] == '0') {
            ++i_;
        } else if (auto f = digitsAfter("in numeric literal")) {
            return f;
        }
        if (i_ < s_.size() && s_[i_] == '.') {
            ++i_;
            if (auto f = digitsAfter("after decimal point in numeric literal")) return f;
        }
        if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
            ++i_;
            if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
            if (auto f = digitsAfter("in exponent of numeric literal")) return f;
        }
        return std::nullopt;
    }

    // From the opening quote to past the closing one; `out` gets the text.
    std::optional<Failure> string(std::string& out) {
        ++i_;
        for (;;) {
            if (i_ == s_.size()) return end();
            const unsigned char c = static_cast<unsigned char>(s_[i_]);
            if (c == '"') {
                ++i_;
                return std::nullopt;
            }
            if (c < 0x20) return invalid("in string literal");
            if (c >= 0x80) {
                const std::size_t n = wellFormedLength(s_, i_);
                if (n == 0) {
                    appendUtf8(out, 0xFFFD);
                    ++i_;
                } else {
                    out.append(s_.substr(i_, n));
                    i_ += n;
                }
                continue;
            }
            if (c != '\\') {
                out += static_cast<char>(c);
                ++i_;
                continue;
            }
            ++i_;
            if (i_ == s_.size()) return end();
            const char e = s_[i_];
            const std::string_view simple = "\"\\/bfnrt";
            const std::string_view means = "\"\\/\b\f\n\r\t";
            if (simple.find(e) != std::string_view::npos) {
                out += means[simple.find(e)];
                ++i_;
                continue;
            }
            if (e != 'u') return invalid("in string escape code");
            std::uint32_t cp = 0;
            for (int k = 0; k < 4; ++k) {
                ++i_;
                if (i_ == s_.size()) return end();
                const int d = hexDigit(s_[i_]);
                if (d < 0) return invalid("in \\u hexadecimal character escape");
                cp = cp * 16 + static_cast<std::uint32_t>(d);
            }
            ++i_;
            const bool high = cp >= 0xD800 && cp < 0xDC00;
            const bool low = cp >= 0xDC00 && cp < 0xE000;
            if (high && s_.substr(i_, 2) == "\\u") {
                const long next = hexValue(s_, i_ + 2);
                if (next >= 0xDC00 && next < 0xE000) {
                    appendUtf8(out, 0x10000 + (cp - 0xD800) * 0x400 + (static_cast<std::uint32_t>(next) - 0xDC00));
                    i_ += 6;
                    continue;
                }
            }
            appendUtf8(out, high || low ? 0xFFFD : cp);
        }
    }

    std::string_view s_;
    std::size_t i_ = 0;
    bool tooDeep_ = false;
};

// --- The adapter list from a parsed value.

std::string kindName(const Value& v) {
    switch (v.kind) {
        case Value::Kind::String: return "string";
        case Value::Kind::Array: return "array";
        case Value::Kind::Object: return "object";
        case Value::Kind::Bool: return "bool";
        default: return "number";
    }
}

// Each "ſ" (U+017F) as 's', then ASCII letters in lower case.
std::string folded(std::string_view key) {
    std::string out;
    for (std::size_t i = 0; i < key.size(); ++i) {
        if (key.substr(i, 2) == "\xC5\xBF") {
            out += 's';
            ++i;
        } else if (key[i] >= 'A' && key[i] <= 'Z') {
            out += static_cast<char>(key[i] - 'A' + 'a');
        } else {
            out += key[i];
        }
    }
    return out;
}

class Mapper {
public:
    hostinfo::AdapterList list(const Value& top) {
        if (top.kind == Value::Kind::Null) return std::nullopt;
        std::vector<hostinfo::WinNic> nics;
        if (top.kind == Value::Kind::Object) {
            nics.push_back(record(top));
        } else if (top.kind == Value::Kind::Array) {
            for (const Value& element : top.elements) {
                if (element.kind == Value::Kind::Object) {
                    nics.push_back(record(element));
                } else {
                    if (element.kind != Value::Kind::Null) mismatch(kindName(element) + " into adapter record");
                    nics.emplace_back();
                }
            }
        } else {
            mismatch(kindName(top) + " into adapter list");
        }
        return nics;
    }

    std::optional<std::string> firstMismatch;

private:
    void mismatch(const std::string& what) {
        if (!firstMismatch) firstMismatch = "cannot unmarshal " + what;
    }

    hostinfo::WinNic record(const Value& object) {
        std::string texts[4];
        const char* folded_names[] = {"name", "interfacedescription", "pnpdeviceid", "macaddress"};
        const char* names[] = {"Name", "InterfaceDescription", "PnPDeviceID", "MacAddress"};
        for (std::size_t m = 0; m < object.keys.size(); ++m) {
            const Value& v = object.elements[m];
            const std::string k = folded(object.keys[m]);
            for (std::size_t f = 0; f < 4; ++f) {
                if (k != folded_names[f]) continue;
                if (v.kind == Value::Kind::String) {
                    texts[f] = v.text;
                } else if (v.kind != Value::Kind::Null) {
                    mismatch(kindName(v) + " into field " + names[f] + " of type string");
                }
            }
        }
        return hostinfo::WinNic(texts[0], texts[1], texts[2], texts[3]);
    }
};

}  // namespace

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const std::size_t n = wellFormedLength(text, i);
            if (n == 0) {
                out += "\\ufffd";
                i += 1;
                continue;
            }
            const std::uint32_t cp = decodeSequence(text, i, n);
            if (cp == 0x2028 || cp == 0x2029) {
                out += hex4(cp);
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
    // An unescaped quote in `content` ends the string early, and the parse
    // then fails after it.
    const std::string quoted = "\"" + std::string(content) + "\"";
    auto parsed = Parser(quoted).parse();
    if (!parsed || !*parsed) return std::nullopt;
    return (*parsed)->text;
}

std::optional<std::expected<Value, std::string>> ParseJson(std::string_view text) { return Parser(text).parse(); }

std::optional<std::expected<hostinfo::AdapterList, std::string>> DecodeAdapterList(std::string_view text) {
    auto parsed = ParseJson(text);
    if (!parsed) return std::nullopt;
    if (!*parsed) return std::unexpected(parsed->error());
    Mapper mapper;
    hostinfo::AdapterList list = mapper.list(**parsed);
    if (mapper.firstMismatch) return std::unexpected(*mapper.firstMismatch);
    return list;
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
