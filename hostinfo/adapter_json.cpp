#include "hostinfo/adapter_json.h"

#include <array>
#include <string>
#include <vector>

#include "hostinfo/hex.h"
#include "hostinfo/utf8.h"

namespace hostinfo {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// 'x' for a printable ASCII byte, otherwise its value in hex.
std::string describe(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F) return std::string("'") + c + "'";
    std::string out = "byte 0x";
    appendHexByte(out, u);
    return out;
}

Error unexpectedEnd() { return Error{"unexpected end of JSON input"}; }

Error invalid(std::string_view json, std::size_t at, std::string_view context) {
    return Error{"invalid character " + describe(json[at]) + " " + std::string(context) + " (offset " +
                 std::to_string(at) + ")"};
}

// The syntax checker. Containers open on an explicit stack, so no input can
// exhaust the call stack.
class Validator {
public:
    explicit Validator(std::string_view json) : s_(json) {}

    std::optional<Error> run() {
        enum class Want { Value, ValueOrClose, KeyOrClose, Key, Colon, CommaOrClose, End };
        Want want = Want::Value;
        std::vector<char> open;  // '[' or '{' per open container
        const auto afterValue = [&] { return open.empty() ? Want::End : Want::CommaOrClose; };

        for (;;) {
            while (i_ < s_.size() && isSpace(s_[i_])) ++i_;
            if (i_ == s_.size()) {
                if (want == Want::End) return std::nullopt;
                return unexpectedEnd();
            }
            const char c = s_[i_];
            switch (want) {
                case Want::End:
                    return invalid(s_, i_, "after top-level value");
                case Want::ValueOrClose:
                    if (c == ']') {
                        ++i_;
                        open.pop_back();
                        want = afterValue();
                        break;
                    }
                    [[fallthrough]];
                case Want::Value:
                    if (c == '[' || c == '{') {
                        open.push_back(c);
                        ++i_;
                        want = c == '[' ? Want::ValueOrClose : Want::KeyOrClose;
                    } else if (auto err = scalar()) {
                        return err;
                    } else {
                        want = afterValue();
                    }
                    break;
                case Want::KeyOrClose:
                    if (c == '}') {
                        ++i_;
                        open.pop_back();
                        want = afterValue();
                        break;
                    }
                    [[fallthrough]];
                case Want::Key:
                    if (c != '"') return invalid(s_, i_, "looking for beginning of object key string");
                    if (auto err = string()) return err;
                    want = Want::Colon;
                    break;
                case Want::Colon:
                    if (c != ':') return invalid(s_, i_, "after object key");
                    ++i_;
                    want = Want::Value;
                    break;
                case Want::CommaOrClose: {
                    const bool inArray = open.back() == '[';
                    if (c == ',') {
                        ++i_;
                        want = inArray ? Want::Value : Want::Key;
                    } else if (c == (inArray ? ']' : '}')) {
                        ++i_;
                        open.pop_back();
                        want = afterValue();
                    } else {
                        return invalid(s_, i_, inArray ? "after array element" : "after object key:value pair");
                    }
                    break;
                }
            }
        }
    }

private:
    std::optional<Error> scalar() {
        const char c = s_[i_];
        if (c == '"') return string();
        if (c == '-' || isDigit(c)) return number();
        if (c == 't') return literal("true");
        if (c == 'f') return literal("false");
        if (c == 'n') return literal("null");
        return invalid(s_, i_, "looking for beginning of value");
    }

    std::optional<Error> literal(std::string_view word) {
        for (std::size_t k = 0; k < word.size(); ++k, ++i_) {
            if (i_ == s_.size()) return unexpectedEnd();
            if (s_[i_] != word[k]) {
                return invalid(s_, i_, "in literal " + std::string(word) + " (expecting '" + word[k] + "')");
            }
        }
        return std::nullopt;
    }

    std::optional<Error> digits(std::string_view context) {
        if (i_ == s_.size()) return unexpectedEnd();
        if (!isDigit(s_[i_])) return invalid(s_, i_, context);
        while (i_ < s_.size() && isDigit(s_[i_])) ++i_;
        return std::nullopt;
    }

    std::optional<Error> number() {
        if (s_[i_] == '-') {
            ++i_;
            if (i_ == s_.size()) return unexpectedEnd();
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

    std::optional<Error> string() {
        ++i_;  // opening quote
        for (;;) {
            if (i_ == s_.size()) return unexpectedEnd();
            const unsigned char c = static_cast<unsigned char>(s_[i_]);
            if (c == '"') {
                ++i_;
                return std::nullopt;
            }
            if (c < 0x20) return invalid(s_, i_, "in string literal");
            if (c != '\\') {
                ++i_;
                continue;
            }
            ++i_;
            if (i_ == s_.size()) return unexpectedEnd();
            const char e = s_[i_];
            if (e == 'u') {
                for (int k = 0; k < 4; ++k) {
                    ++i_;
                    if (i_ == s_.size()) return unexpectedEnd();
                    if (hexDigit(s_[i_]) < 0) return invalid(s_, i_, "in \\u hexadecimal character escape");
                }
            } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
                return invalid(s_, i_, "in string escape code");
            }
            ++i_;
        }
    }

    std::string_view s_;
    std::size_t i_ = 0;
};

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
        const char lower = (n >= 'A' && n <= 'Z') ? static_cast<char>(n - 'A' + 'a') : n;
        if (lower >= 'a' && lower <= 'z') {
            char c = key[k];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c == lower) {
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

// Index into kKeys, or kKeys.size() when the key names no field.
std::size_t matchKey(std::string_view key) {
    for (std::size_t f = 0; f < kKeys.size(); ++f) {
        if (key == kKeys[f]) return f;
    }
    for (std::size_t f = 0; f < kKeys.size(); ++f) {
        if (equalFold(key, kKeys[f])) return f;
    }
    return kKeys.size();
}

// Walks text that Validator accepted, so it checks no syntax of its own.
class Decoder {
public:
    explicit Decoder(std::string_view json) : s_(json) {}

    std::expected<AdapterList, Error> run() {
        skipSpace();
        AdapterList list;
        switch (s_[i_]) {
            case 'n':
                break;
            case '{':
                list.emplace(1);
                object(list->front());
                break;
            case '[':
                list.emplace();
                array(*list);
                break;
            default:
                mismatch(kind() + " into adapter list");
        }
        if (firstMismatch_) return std::unexpected(Error{*firstMismatch_});
        return list;
    }

private:
    void array(std::vector<WinNic>& out) {
        ++i_;
        skipSpace();
        if (s_[i_] == ']') {
            ++i_;
            return;
        }
        for (;;) {
            skipSpace();
            WinNic& nic = out.emplace_back();
            if (s_[i_] == '{') {
                object(nic);
            } else if (s_[i_] == 'n') {
                i_ += 4;
            } else {
                mismatch(kind() + " into adapter record");
                skipValue();
            }
            skipSpace();
            if (s_[i_++] == ']') return;  // otherwise ','
        }
    }

    void object(WinNic& nic) {
        ++i_;
        skipSpace();
        if (s_[i_] == '}') {
            ++i_;
            return;
        }
        std::string key;
        for (;;) {
            skipSpace();
            decodeString(key);
            skipSpace();
            ++i_;  // ':'
            skipSpace();
            const std::size_t f = matchKey(key);
            if (f == kKeys.size()) {
                skipValue();
            } else if (s_[i_] == '"') {
                decodeString(*fieldOf(nic, f));
            } else if (s_[i_] == 'n') {
                i_ += 4;  // null keeps what the field holds
            } else {
                mismatch(kind() + " into field " + std::string(kKeys[f]) + " of type string");
                skipValue();
            }
            skipSpace();
            if (s_[i_++] == '}') return;  // otherwise ','
        }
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

    void skipSpace() {
        while (i_ < s_.size() && isSpace(s_[i_])) ++i_;
    }

    void skipString() {
        for (++i_; s_[i_] != '"'; ++i_) {
            if (s_[i_] == '\\') ++i_;
        }
        ++i_;
    }

    void skipValue() {
        const char c = s_[i_];
        if (c == '"') {
            skipString();
        } else if (c == '[' || c == '{') {
            std::size_t depth = 0;
            do {
                const char d = s_[i_];
                if (d == '"') {
                    skipString();
                    continue;
                }
                if (d == '[' || d == '{') ++depth;
                if (d == ']' || d == '}') --depth;
                ++i_;
            } while (depth > 0);
        } else {
            while (i_ < s_.size() && !isSpace(s_[i_]) && s_[i_] != ',' && s_[i_] != ']' && s_[i_] != '}') ++i_;
        }
    }

    unsigned readHex4() {
        unsigned v = 0;
        for (int k = 0; k < 4; ++k) v = v * 16 + static_cast<unsigned>(hexDigit(s_[i_++]));
        return v;
    }

    // Decodes the string at s_[i_] into `out`. Invalid UTF-8 bytes and
    // unpaired surrogate escapes become U+FFFD.
    void decodeString(std::string& out) {
        out.clear();
        ++i_;
        for (;;) {
            const std::size_t start = i_;
            while (static_cast<unsigned char>(s_[i_]) >= 0x20 && static_cast<unsigned char>(s_[i_]) < 0x80 &&
                   s_[i_] != '"' && s_[i_] != '\\') {
                ++i_;
            }
            out.append(s_.substr(start, i_ - start));
            const char c = s_[i_];
            if (c == '"') {
                ++i_;
                return;
            }
            if (c != '\\') {
                const std::size_t n = utf8::sequenceLength(s_, i_);
                if (n == 0) {
                    out += utf8::kReplacement;
                    ++i_;
                } else {
                    out.append(s_.substr(i_, n));
                    i_ += n;
                }
                continue;
            }
            ++i_;
            const char e = s_[i_++];
            switch (e) {
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': appendEscapedCodePoint(out); break;
                default: out += e;  // '"', '\\' or '/'
            }
        }
    }

    void appendEscapedCodePoint(std::string& out) {
        char32_t cp = readHex4();
        if (cp >= 0xD800 && cp <= 0xDBFF && s_.substr(i_, 2) == "\\u") {
            const std::size_t save = i_;
            i_ += 2;
            const char32_t low = readHex4();
            if (low >= 0xDC00 && low <= 0xDFFF) {
                utf8::append(out, 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00));
                return;
            }
            i_ = save;  // the next escape stands on its own
        }
        if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
        utf8::append(out, cp);
    }

    std::string_view s_;
    std::size_t i_ = 0;
    std::optional<std::string> firstMismatch_;
};

}  // namespace

std::optional<Error> validateJson(std::string_view json) { return Validator(json).run(); }

std::expected<AdapterList, Error> decodeAdapterList(std::string_view json) {
    if (auto err = validateJson(json)) return std::unexpected(std::move(*err));
    return Decoder(json).run();
}

}  // namespace hostinfo
