#include "hostinfo/adapter_json.h"

#include <array>
#include <string>
#include <vector>

#include "base/ascii.h"
#include "base/json_scan.h"

namespace hostinfo {

namespace {

namespace json = base::json;

constexpr std::array<std::string_view, 4> kKeys = kWinNicKeys;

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

// Decodes the adapter list in the same pass that checks the syntax, through
// the scanner's steps. A syntax error anywhere fails the decode, even after a
// type mismatch, so the result is what checking the whole text first would
// give.
class Decoder {
public:
    explicit Decoder(std::string_view json) : c_{json} {}

    std::expected<AdapterList, base::Error> run() {
        if (auto err = json::ToToken(c_)) return std::unexpected(std::move(*err));
        AdapterList list;
        std::optional<base::Error> err;
        switch (at()) {
            case 'n': err = json::Literal(c_, "null"); break;
            case '{': err = object(list.emplace().emplace_back()); break;
            case '[': err = array(list.emplace()); break;
            default: mismatch(kind() + " into adapter list"); err = json::SkipValue(c_);
        }
        if (!err) err = json::End(c_);
        if (err) return std::unexpected(std::move(*err));
        if (firstMismatch_) return std::unexpected(base::Error{*firstMismatch_});
        return list;
    }

private:
    char at() const { return c_.s[c_.i]; }

    std::optional<base::Error> array(std::vector<WinNic>& adapters) {
        auto filled = json::Open(c_);
        if (!filled) return std::move(filled.error());
        if (!*filled) return std::nullopt;
        // Room for one record per sizeof(WinNic) bytes of input: never more
        // memory than the input itself, and enough for the query's output,
        // whose records are longer, so the list does not grow by copying.
        // Room that is never written is never touched.
        adapters.reserve(c_.s.size() / sizeof(WinNic));
        for (;;) {
            if (auto err = json::ToToken(c_)) return err;
            WinNic& nic = adapters.emplace_back();
            std::optional<base::Error> err;
            if (at() == '{') {
                err = object(nic);
            } else if (at() == 'n') {
                err = json::Literal(c_, "null");
            } else {
                mismatch(kind() + " into adapter record");
                err = json::SkipValue(c_);
            }
            if (err) return err;
            auto more = json::Next(c_, ']');
            if (!more) return std::move(more.error());
            if (!*more) return std::nullopt;
        }
    }

    // The object at the cursor as `nic`: its texts are gathered (views of the
    // input where they hold no escape) and the record is made once, at the end.
    std::optional<base::Error> object(WinNic& nic) {
        auto filled = json::Open(c_);
        if (!filled) return std::move(filled.error());
        if (!*filled) return std::nullopt;
        std::array<std::string_view, kKeys.size()> texts{};
        std::size_t keysSeen = 0;  // in this object, before the one at the cursor
        for (;;) {
            if (auto err = json::ToKey(c_)) return err;
            std::size_t f = quotedKeyAt(keysSeen);
            if (f == kKeys.size()) {
                std::string_view key;
                if (auto err = stringView(keyBuffer_, key)) return err;
                f = matchKey(key);
            }
            ++keysSeen;
            if (auto err = json::Colon(c_)) return err;

            std::optional<base::Error> err;
            if (f == kKeys.size()) {
                err = json::SkipValue(c_);
            } else if (at() == '"') {
                err = stringView(decoded_[f], texts[f]);
            } else if (at() == 'n') {
                err = json::Literal(c_, "null");  // null keeps what the field holds
            } else {
                mismatch(kind() + " into field " + std::string(kKeys[f]) + " of type string");
                err = json::SkipValue(c_);
            }
            if (err) return err;
            auto more = json::Next(c_, '}');
            if (!more) return std::move(more.error());
            if (!*more) break;
        }
        nic = WinNic(texts[0], texts[1], texts[2], texts[3]);
        return std::nullopt;
    }

    // PowerShell writes the keys in one order (Name, InterfaceDescription,
    // MacAddress, PnPDeviceID). When the key that comes after `keysSeen`
    // others in that order stands at the cursor spelled exactly, quotes and
    // all: its index, with the cursor moved past it; otherwise kKeys.size().
    std::size_t quotedKeyAt(std::size_t keysSeen) {
        static constexpr std::array<std::size_t, 4> kPowerShellOrder = {0, 1, 3, 2};
        if (keysSeen >= kPowerShellOrder.size()) return kKeys.size();
        const std::size_t f = kPowerShellOrder[keysSeen];
        const std::string_view key = kKeys[f];
        const std::string_view s = c_.s;
        const std::size_t i = c_.i;
        if (s.size() - i < key.size() + 2 || s[i + 1 + key.size()] != '"' || s.substr(i + 1, key.size()) != key) {
            return kKeys.size();
        }
        c_.i += key.size() + 2;
        return f;
    }

    // The string at the cursor: a view of the input when it holds no escape
    // and no ill-formed byte, otherwise decoded into `buffer`.
    std::optional<base::Error> stringView(std::string& buffer, std::string_view& text) {
        const std::size_t start = c_.i + 1;
        const std::size_t end = json::TextRunEnd(c_.s, start);
        if (end < c_.s.size() && c_.s[end] == '"') {
            text = c_.s.substr(start, end - start);
            c_.i = end + 1;
            return std::nullopt;
        }
        if (auto err = json::String(c_, &buffer)) return err;
        text = buffer;
        return std::nullopt;
    }

    std::string kind() const {
        switch (at()) {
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

    json::Cursor c_;
    std::optional<std::string> firstMismatch_;
    // Where a key, or a field's text, that holds an escape or an ill-formed
    // byte is decoded: one per field, as an object's texts are kept until its
    // end.
    std::string keyBuffer_;
    std::array<std::string, kKeys.size()> decoded_;
};

}  // namespace

std::expected<AdapterList, base::Error> decodeAdapterList(std::string_view json) { return Decoder(json).run(); }

}  // namespace hostinfo
