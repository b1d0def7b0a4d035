#include "hostinfo/adapter_json.h"
#include "base/ascii.h"

#include <array>
#include <new>
#include <string>
#include <vector>

#include "base/hex.h"
#include "base/utf8.h"
#include "base/word_scan.h"

namespace hostinfo {

namespace {

namespace ws = base::word_scan;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Bytes inside a string that need a closer look: the closing quote, an escape,
// a control byte (invalid) and the start of a multi-byte sequence (which may
// be ill-formed). All others are copied as they are.
bool isSpecial(unsigned char c) { return c < 0x20 || c >= 0x80 || c == '"' || c == '\\'; }

// The same test on eight bytes at once.
std::uint64_t specialBytes(std::uint64_t v) {
    return ws::ControlOrHighBytes(v) | ws::EqualBytes(v, '"') | ws::EqualBytes(v, '\\');
}

// The end of the run from `i` of ASCII bytes a string holds as they are: no
// quote, backslash or control byte.
std::size_t asciiRunEnd(std::string_view s, std::size_t i) { return ws::FindFirst(s, i, specialBytes, isSpecial); }

// The end of the run from `i` of plain bytes and well-formed UTF-8
// sequences, which a decoded string keeps as they are: where a quote, a
// backslash, a control byte or an ill-formed byte stands, or the end.
std::size_t textRunEnd(std::string_view s, std::size_t i) {
    for (;;) {
        i = asciiRunEnd(s, i);
        if (i == s.size() || static_cast<unsigned char>(s[i]) < 0x80) return i;
        const std::size_t n = base::utf8::SequenceLength(s, i);
        if (n == 0) return i;
        i += n;
    }
}
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// 'x' for a printable ASCII byte, otherwise its value in hex.
std::string describe(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F) return std::string("'") + c + "'";
    std::string out = "byte 0x";
    base::AppendHexByte(out, u);
    return out;
}

base::Error unexpectedEnd() { return base::Error{"unexpected end of JSON input"}; }

base::Error invalid(std::string_view json, std::size_t at, std::string_view context) {
    return base::Error{"invalid character " + describe(json[at]) + " " + std::string(context) + " (offset " +
                       std::to_string(at) + ")"};
}

constexpr std::array<std::string_view, 4> kKeys = {"Name", "InterfaceDescription", "PnPDeviceID", "MacAddress"};

std::string* fieldOf(WinNic& nic, std::size_t key) {
    switch (key) {
        case 0: return &nic.Name;
        case 1: return &nic.Description;
        case 2: return &nic.PnPDeviceID;
        default: return &nic.MacAddress;
    }
}

// The key equals `name` ignoring ASCII letter case, with the long s (U+017F)
// standing for an 's'.
bool equalFold(std::string_view key, std::string_view name) {
    std::size_t k = 0;
    for (const char n : name) {
        if (k == key.size()) return false;
        const char lower = base::LowerAscii(n);
        if (lower >= 'a' && lower <= 'z') {
            if (base::LowerAscii(key[k]) == lower) {
                ++k;
            } else if (lower == 's' && key.substr(k, 2) == "\xC5\xBF") {
                k += 2;
            } else {
                return false;
            }
        } else if (key[k++] != n) {
            return false;
        }
    }
    return k == key.size();
}

// Index into kKeys, or kKeys.size() when the key names no field. The four
// keys differ in length, so the exact spelling takes one comparison.
std::size_t matchKey(std::string_view key) {
    for (std::size_t f = 0; f < kKeys.size(); ++f) {
        if (key.size() == kKeys[f].size()) {
            if (key == kKeys[f]) return f;
            break;
        }
    }
    for (std::size_t f = 0; f < kKeys.size(); ++f) {
        if (equalFold(key, kKeys[f])) return f;
    }
    return kKeys.size();
}

// The syntax of JSON text, checked one value at a time. Containers open on an
// explicit stack, so no input can exhaust the call stack.
class Scanner {
public:
    explicit Scanner(std::string_view json) : s_(json) {}

    // The whole text: one value with optional white space around it.
    std::optional<base::Error> document() {
        skipSpace();
        if (auto err = value()) return err;
        return end();
    }

protected:
    // PowerShell indents by blanks, so eight of them are passed at once.
    void skipSpace() {
        for (;;) {
            if (i_ + ws::kSize <= s_.size() && ws::Load(s_.data() + i_) == ws::Repeat(' ')) {
                i_ += ws::kSize;
            } else if (i_ < s_.size() && isSpace(s_[i_])) {
                ++i_;
            } else {
                return;
            }
        }
    }

    bool atEnd() const { return i_ == s_.size(); }

    // Nothing but white space is left.
    std::optional<base::Error> end() {
        skipSpace();
        if (!atEnd()) return invalid(s_, i_, "after top-level value");
        return std::nullopt;
    }

    // Checks the value at i_ and moves past it.
    std::optional<base::Error> value() {
        enum class Want { Value, ValueOrClose, KeyOrClose, Key, Colon, CommaOrClose };
        Want want = Want::Value;
        std::vector<char> open;  // '[' or '{' per open container

        for (;;) {
            skipSpace();
            if (atEnd()) return unexpectedEnd();
            const char c = s_[i_];
            switch (want) {
                case Want::ValueOrClose:
                    if (c == ']') {
                        ++i_;
                        open.pop_back();
                        break;
                    }
                    [[fallthrough]];
                case Want::Value:
                    if (c == '[' || c == '{') {
                        open.push_back(c);
                        ++i_;
                        want = c == '[' ? Want::ValueOrClose : Want::KeyOrClose;
                        continue;
                    }
                    if (auto err = scalar()) return err;
                    break;
                case Want::KeyOrClose:
                    if (c == '}') {
                        ++i_;
                        open.pop_back();
                        break;
                    }
                    [[fallthrough]];
                case Want::Key:
                    if (c != '"') return invalid(s_, i_, "looking for beginning of object key string");
                    if (auto err = string(nullptr)) return err;
                    want = Want::Colon;
                    continue;
                case Want::Colon:
                    if (c != ':') return invalid(s_, i_, "after object key");
                    ++i_;
                    want = Want::Value;
                    continue;
                case Want::CommaOrClose: {
                    const bool inArray = open.back() == '[';
                    if (c == ',') {
                        ++i_;
                        want = inArray ? Want::Value : Want::Key;
                        continue;
                    }
                    if (c != (inArray ? ']' : '}')) {
                        return invalid(s_, i_, inArray ? "after array element" : "after object key:value pair");
                    }
                    ++i_;
                    open.pop_back();
                    break;
                }
            }
            // A value has ended here.
            if (open.empty()) return std::nullopt;
            want = Want::CommaOrClose;
        }
    }

    std::optional<base::Error> literal(std::string_view word) {
        for (std::size_t k = 0; k < word.size(); ++k, ++i_) {
            if (atEnd()) return unexpectedEnd();
            if (s_[i_] != word[k]) {
                return invalid(s_, i_, "in literal " + std::string(word) + " (expecting '" + word[k] + "')");
            }
        }
        return std::nullopt;
    }

    // Checks the string at s_[i_] and moves past it; decodes it into `out`
    // when given, with invalid UTF-8 bytes and unpaired surrogate escapes as
    // U+FFFD.
    std::optional<base::Error> string(std::string* out) {
        ++i_;  // opening quote
        if (out != nullptr) {
            // The decoded text is never longer than the input up to the
            // closing quote, which is at or after the next quote.
            out->clear();
            const std::size_t quote = s_.find('"', i_);
            if (quote != std::string_view::npos) out->reserve(quote - i_);
        }
        for (;;) {
            const std::size_t start = i_;
            i_ = textRunEnd(s_, i_);
            if (out != nullptr) out->append(s_.substr(start, i_ - start));
            if (atEnd()) return unexpectedEnd();
            const unsigned char c = static_cast<unsigned char>(s_[i_]);
            if (c == '"') {
                ++i_;
                return std::nullopt;
            }
            if (c >= 0x80) {  // a byte that starts no well-formed sequence
                if (out != nullptr) *out += base::utf8::kReplacement;
                ++i_;
                continue;
            }
            if (c < 0x20) return invalid(s_, i_, "in string literal");
            ++i_;  // backslash
            if (atEnd()) return unexpectedEnd();
            const char e = s_[i_];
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
                    if (auto err = hex4(cp)) return err;
                    if (out != nullptr) appendCodePoint(*out, cp);
                    break;
                }
                default: return invalid(s_, i_, "in string escape code");
            }
            if (plain != 0 && out != nullptr) *out += plain;
            ++i_;
        }
    }

    std::string_view s_;
    std::size_t i_ = 0;

private:
    std::optional<base::Error> scalar() {
        const char c = s_[i_];
        if (c == '"') return string(nullptr);
        if (c == '-' || isDigit(c)) return number();
        if (c == 't') return literal("true");
        if (c == 'f') return literal("false");
        if (c == 'n') return literal("null");
        return invalid(s_, i_, "looking for beginning of value");
    }

    std::optional<base::Error> digits(std::string_view context) {
        if (atEnd()) return unexpectedEnd();
        if (!isDigit(s_[i_])) return invalid(s_, i_, context);
        while (i_ < s_.size() && isDigit(s_[i_])) ++i_;
        return std::nullopt;
    }

    std::optional<base::Error> number() {
        if (s_[i_] == '-') {
            ++i_;
            if (atEnd()) return unexpectedEnd();
            if (!isDigit(s_[i_])) return invalid(s_, i_, "in numeric literal");
        }
        if (s_[i_] == '0') {
            ++i_;
        } else if (auto err = digits("in numeric literal")) {
            return err;
        }
        if (i_ < s_.size() && s_[i_] == '.') {
            ++i_;
            if (auto err = digits("after decimal point in numeric literal")) return err;
        }
        if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
            ++i_;
            if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
            if (auto err = digits("in exponent of numeric literal")) return err;
        }
        return std::nullopt;
    }

    // The four hex digits of a \u escape, from s_[i_] == 'u'; leaves i_ on
    // the last digit.
    std::optional<base::Error> hex4(char32_t& cp) {
        for (int k = 0; k < 4; ++k) {
            ++i_;
            if (atEnd()) return unexpectedEnd();
            const int d = base::HexDigit(s_[i_]);
            if (d < 0) return invalid(s_, i_, "in \\u hexadecimal character escape");
            cp = cp * 16 + static_cast<char32_t>(d);
        }
        return std::nullopt;
    }

    // Appends an escaped code point; a high surrogate takes the low one that
    // follows it as a second escape, if there is one.
    void appendCodePoint(std::string& out, char32_t cp) {
        if (cp >= 0xD800 && cp <= 0xDBFF && s_.substr(i_ + 1, 2) == "\\u" && i_ + 7 <= s_.size()) {
            char32_t low = 0;
            bool ok = true;
            for (std::size_t k = i_ + 3; k < i_ + 7; ++k) {
                const int d = base::HexDigit(s_[k]);
                ok = ok && d >= 0;
                low = low * 16 + static_cast<char32_t>(d < 0 ? 0 : d);
            }
            if (ok && low >= 0xDC00 && low <= 0xDFFF) {
                base::utf8::Append(out, 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00));
                i_ += 6;
                return;
            }
        }
        base::utf8::Append(out, cp >= 0xD800 && cp <= 0xDFFF ? 0xFFFD : cp);
    }
};

// Decodes the adapter list in the same pass that checks the syntax. A syntax
// error anywhere fails the decode, even after a type mismatch, so the result
// is what checking the whole text first would give.
class Decoder : public Scanner {
public:
    using Scanner::Scanner;

    std::expected<bool, base::Error> run(const AdapterVisitor& visit) {
        skipSpace();
        if (atEnd()) return std::unexpected(unexpectedEnd());
        bool isList = true;
        std::optional<base::Error> err;
        switch (s_[i_]) {
            case 'n':
                err = literal("null");
                isList = false;
                break;
            case '{': {
                WinNic nic;
                err = object(nic);
                if (!err) visit(std::move(nic));
                break;
            }
            case '[': err = array(visit); break;
            default: mismatch(kind() + " into adapter list"); err = value();
        }
        if (!err) err = end();
        if (err) return std::unexpected(std::move(*err));
        if (firstMismatch_) return std::unexpected(base::Error{*firstMismatch_});
        return isList;
    }

private:
    // Skips white space to the next token, which must exist.
    std::optional<base::Error> skipToToken() {
        skipSpace();
        if (atEnd()) return unexpectedEnd();
        return std::nullopt;
    }

    std::optional<base::Error> array(const AdapterVisitor& visit) {
        ++i_;
        if (auto err = skipToToken()) return err;
        if (s_[i_] == ']') {
            ++i_;
            return std::nullopt;
        }
        // One record for all elements, emptied before each: a visitor that
        // only reads it leaves it its strings' memory for the next one.
        WinNic nic;
        for (;;) {
            if (auto err = skipToToken()) return err;
            // The visitor may have moved the strings out: a moved-from string
            // is valid, and clear() leaves it empty.
            // NOLINTNEXTLINE(bugprone-use-after-move)
            for (std::string* field : {&nic.Name, &nic.Description, &nic.PnPDeviceID, &nic.MacAddress}) field->clear();
            std::optional<base::Error> err;
            if (s_[i_] == '{') {
                err = object(nic);
            } else if (s_[i_] == 'n') {
                err = literal("null");
            } else {
                mismatch(kind() + " into adapter record");
                err = value();
            }
            if (err) return err;
            visit(std::move(nic));
            if (auto e = skipToToken()) return e;
            const char c = s_[i_++];
            if (c == ']') return std::nullopt;
            if (c != ',') return invalid(s_, i_ - 1, "after array element");
        }
    }

    std::optional<base::Error> object(WinNic& nic) {
        ++i_;
        if (auto err = skipToToken()) return err;
        if (s_[i_] == '}') {
            ++i_;
            return std::nullopt;
        }
        std::string buffer;
        std::size_t expected = 0;  // how many keys came before: PowerShell writes them in order
        for (;;) {
            if (auto err = skipToToken()) return err;
            if (s_[i_] != '"') return invalid(s_, i_, "looking for beginning of object key string");
            std::size_t f = quotedKeyAt(expected);
            if (f == kKeys.size()) {
                std::string_view key;
                if (auto err = stringView(buffer, key)) return err;
                f = matchKey(key);
            }
            ++expected;
            if (auto err = skipToToken()) return err;
            if (s_[i_] != ':') return invalid(s_, i_, "after object key");
            ++i_;
            if (auto err = skipToToken()) return err;

            std::optional<base::Error> err;
            if (f == kKeys.size()) {
                err = value();
            } else if (s_[i_] == '"') {
                err = setField(*fieldOf(nic, f));
            } else if (s_[i_] == 'n') {
                err = literal("null");  // null keeps what the field holds
            } else {
                mismatch(kind() + " into field " + std::string(kKeys[f]) + " of type string");
                err = value();
            }
            if (err) return err;
            if (auto e = skipToToken()) return e;
            const char c = s_[i_++];
            if (c == '}') return std::nullopt;
            if (c != ',') return invalid(s_, i_ - 1, "after object key:value pair");
        }
    }

    // The key in the order PowerShell writes them (Name, InterfaceDescription,
    // MacAddress, PnPDeviceID) that stands at s_[i_] spelled exactly, quotes
    // and all: its index, with i_ moved past it; otherwise kKeys.size().
    std::size_t quotedKeyAt(std::size_t expected) {
        static constexpr std::array<std::size_t, 4> kPowerShellOrder = {0, 1, 3, 2};
        if (expected >= kPowerShellOrder.size()) return kKeys.size();
        const std::size_t f = kPowerShellOrder[expected];
        const std::string_view key = kKeys[f];
        if (s_.size() - i_ < key.size() + 2 || s_[i_ + 1 + key.size()] != '"' || s_.substr(i_ + 1, key.size()) != key) {
            return kKeys.size();
        }
        i_ += key.size() + 2;
        return f;
    }

    // The string at s_[i_]: a view of the input when it holds no escape and
    // no ill-formed byte, otherwise decoded into `buffer`.
    std::optional<base::Error> stringView(std::string& buffer, std::string_view& text) {
        const std::size_t start = i_ + 1;
        const std::size_t end = textRunEnd(s_, start);
        if (end < s_.size() && s_[end] == '"') {
            text = s_.substr(start, end - start);
            i_ = end + 1;
            return std::nullopt;
        }
        if (auto err = string(&buffer)) return err;
        text = buffer;
        return std::nullopt;
    }

    // Sets a field from the string at s_[i_], in one assignment when the
    // string holds no escape and no ill-formed byte.
    std::optional<base::Error> setField(std::string& field) {
        const std::size_t start = i_ + 1;
        const std::size_t end = textRunEnd(s_, start);
        if (end < s_.size() && s_[end] == '"') {
            field.assign(s_.substr(start, end - start));
            i_ = end + 1;
            return std::nullopt;
        }
        return string(&field);
    }

    std::string kind() const {
        switch (s_[i_]) {
            case '"': return "string";
            case '[': return "array";
            case '{': return "object";
            case 't':
            case 'f': return "bool";
            default: return "number";
        }
    }

    void mismatch(const std::string& what) {
        if (!firstMismatch_) firstMismatch_ = "cannot unmarshal " + what;
    }

    std::optional<std::string> firstMismatch_;
};

}  // namespace

std::optional<base::Error> validateJson(std::string_view json) { return Scanner(json).document(); }

std::expected<bool, base::Error> decodeAdapters(std::string_view json, const AdapterVisitor& visit) {
    return Decoder(json).run(visit);
}

std::expected<AdapterList, base::Error> decodeAdapterList(std::string_view json) {
    std::vector<WinNic> adapters;
    // Room for one record per sizeof(WinNic) bytes of input: never more
    // memory than the input itself, and enough for the query's output, whose
    // records are longer, so the list does not grow by copying. Room that is
    // never written is never touched.
    adapters.reserve(json.size() / sizeof(WinNic));
    auto isList = decodeAdapters(json, [&](WinNic&& nic) { adapters.push_back(std::move(nic)); });
    if (!isList) return std::unexpected(std::move(isList.error()));
    if (!*isList) return AdapterList();
    return adapters;
}

}  // namespace hostinfo
