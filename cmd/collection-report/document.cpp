#include "cmd/collection-report/document.h"

#include <array>
#include <optional>

#include "base/json_scan.h"
#include "base/utf8.h"
#include "hostinfo/mac.h"

namespace report {

namespace json = base::json;

namespace {

base::Error at(std::string_view what, std::size_t offset) {
    return base::Error{std::string(what) + " (offset " + std::to_string(offset) + ")"};
}

std::optional<base::Error> checkUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t n = base::utf8::SequenceLength(s, i);
        if (n == 0) return at("not UTF-8", i);
        i += n;
    }
    return std::nullopt;
}

bool isLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

bool isCanonicalUuid(std::string_view s) {
    if (s.size() != 36) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? s[i] != '-' : !isLowerHex(s[i])) return false;
    }
    return true;
}

bool isCanonicalMac(std::string_view s) {
    const auto octets = hostinfo::ParseMac(s);
    return octets && hostinfo::CanonicalMac(*octets) == s;
}

// Reads one object or array of the fixed shape below. Every value is opened
// by the caller, one level at a time, so nesting deeper than the shape is a
// wrong type where it starts, and nothing recurses on the file's say.
class Reader {
public:
    explicit Reader(std::string_view s) : c_{s} {}

    std::expected<Identity, base::Error> document() {
        Identity out;
        bool seen[4] = {};
        static constexpr std::array<std::string_view, 4> keys = {"pci_only_interfaces", "all_interfaces",
                                                                 "hostinfo_value", "version"};
        if (auto err = json::ToToken(c_)) return std::unexpected(*err);
        if (c_.s[c_.i] != '{') return std::unexpected(at("not a JSON object", c_.i));
        auto more = json::Open(c_);
        if (!more) return std::unexpected(more.error());
        while (*more) {
            std::size_t index = 0;
            if (auto err = key(keys, index)) return std::unexpected(*err);
            if (seen[index]) return std::unexpected(at("duplicate key \"" + std::string(keys[index]) + "\"", keyAt_));
            seen[index] = true;
            std::optional<base::Error> err;
            switch (index) {
            case 0: err = adapters(keys[index], out.pciAdapters); break;
            case 1: err = adapters(keys[index], out.adapters); break;
            case 2: err = hostinfo(out); break;
            default: err = text(keys[index], out.version); break;
            }
            if (err) return std::unexpected(*err);
            more = json::Next(c_, '}');
            if (!more) return std::unexpected(more.error());
        }
        if (auto err = json::End(c_)) return std::unexpected(*err);
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (!seen[i]) return std::unexpected(base::Error{"missing key \"" + std::string(keys[i]) + "\""});
        }
        return out;
    }

private:
    // The next member's key, which must be one of `keys`: its index. The
    // cursor is left at the member's value.
    template <std::size_t N>
    std::optional<base::Error> key(const std::array<std::string_view, N>& keys, std::size_t& index) {
        if (auto err = json::ToKey(c_)) return err;
        keyAt_ = c_.i;
        if (auto err = json::String(c_, &key_)) return err;
        index = 0;
        while (index < N && keys[index] != key_) ++index;
        if (index == N) return at("unknown key", keyAt_);
        return json::Colon(c_);
    }

    std::optional<base::Error> text(std::string_view name, std::string& out) {
        if (c_.s[c_.i] != '"') return at("\"" + std::string(name) + "\" is not a string", c_.i);
        out.clear();
        return json::String(c_, &out);
    }

    // An adapter list: null, or an array of adapter records; `count` is how
    // many it holds.
    std::optional<base::Error> adapters(std::string_view name, std::size_t& count) {
        count = 0;
        if (c_.s[c_.i] == 'n') return json::Literal(c_, "null");
        if (c_.s[c_.i] != '[') return at("\"" + std::string(name) + "\" is neither null nor an array", c_.i);
        auto more = json::Open(c_);
        if (!more) return more.error();
        while (*more) {
            if (auto err = json::ToToken(c_)) return err;
            if (auto err = record(name)) return err;
            ++count;
            more = json::Next(c_, ']');
            if (!more) return more.error();
        }
        return std::nullopt;
    }

    std::optional<base::Error> record(std::string_view list) {
        static constexpr std::array<std::string_view, 4> keys = {"Name", "InterfaceDescription", "PnPDeviceID",
                                                                 "MacAddress"};
        const std::string where = "an adapter of \"" + std::string(list) + "\"";
        if (c_.s[c_.i] != '{') return at(where + " is not an object", c_.i);
        bool seen[4] = {};
        auto more = json::Open(c_);
        if (!more) return more.error();
        while (*more) {
            std::size_t index = 0;
            if (auto err = key(keys, index)) return err;
            if (seen[index]) return at("duplicate key \"" + std::string(keys[index]) + "\" in " + where, keyAt_);
            seen[index] = true;
            if (auto err = text(keys[index], field_)) return err;
            more = json::Next(c_, '}');
            if (!more) return more.error();
        }
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (!seen[i]) return at("missing key \"" + std::string(keys[i]) + "\" in " + where, c_.i - 1);
        }
        return std::nullopt;
    }

    std::optional<base::Error> hostinfo(Identity& out) {
        static constexpr std::array<std::string_view, 2> keys = {"mac_addresses", "uuid"};
        if (c_.s[c_.i] != '{') return at("\"hostinfo_value\" is not an object", c_.i);
        bool seen[2] = {};
        auto more = json::Open(c_);
        if (!more) return more.error();
        while (*more) {
            std::size_t index = 0;
            if (auto err = key(keys, index)) return err;
            if (seen[index]) return at("duplicate key \"" + std::string(keys[index]) + "\"", keyAt_);
            seen[index] = true;
            const std::size_t valueAt = c_.i;
            if (index == 0) {
                if (auto err = macs(out.macs)) return err;
            } else {
                if (auto err = text("uuid", out.uuid)) return err;
                if (!isCanonicalUuid(out.uuid)) return at("\"uuid\" is not a canonical UUID", valueAt);
            }
            more = json::Next(c_, '}');
            if (!more) return more.error();
        }
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (!seen[i]) return base::Error{"missing key \"" + std::string(keys[i]) + "\""};
        }
        return std::nullopt;
    }

    std::optional<base::Error> macs(std::vector<std::string>& out) {
        if (c_.s[c_.i] != '[') return at("\"mac_addresses\" is not an array", c_.i);
        const std::size_t listAt = c_.i;
        auto more = json::Open(c_);
        if (!more) return more.error();
        if (!*more) return at("\"mac_addresses\" is empty", listAt);
        while (*more) {
            if (auto err = json::ToToken(c_)) return err;
            const std::size_t valueAt = c_.i;
            if (c_.s[c_.i] != '"') return at("a MAC address is not a string", valueAt);
            if (auto err = json::String(c_, &field_)) return err;
            if (!isCanonicalMac(field_)) return at("a MAC address is not canonical", valueAt);
            out.push_back(field_);
            more = json::Next(c_, ']');
            if (!more) return more.error();
        }
        return std::nullopt;
    }

    json::Cursor c_;
    std::string key_;
    std::string field_;
    std::size_t keyAt_ = 0;
};

}  // namespace

std::expected<Identity, base::Error> ReadDocument(std::string_view bytes) {
    if (bytes.size() > kMaxDocumentSize) return std::unexpected(base::Error{"larger than 64 MiB"});
    if (auto err = checkUtf8(bytes)) return std::unexpected(*err);
    return Reader(bytes).document();
}

}  // namespace report
