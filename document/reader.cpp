#include "document/reader.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "base/json_scan.h"
#include "base/utf8.h"
#include "document/first_error.h"
#include "document/keys.h"
#include "hostinfo/mac.h"
#include "hostinfo/uuid.h"

namespace document {

namespace json = base::json;

namespace {

// The canonical UUID text: 8-4-4-4-12 hex digits.
constexpr std::size_t kUuidSize = 36;
// A commit's hash: 40 hex digits.
constexpr std::size_t kCommitSize = 40;
// The adapter record's fields a PCI adapter's record is checked by.
constexpr std::string_view kPnpDeviceId = "PnPDeviceID";
constexpr std::string_view kMacAddress = "MacAddress";

std::optional<base::Error> checkUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t n = base::utf8::SequenceLength(s, i);
        if (n == 0) return At("not UTF-8", i);
        i += n;
    }
    return std::nullopt;
}

// Reads one object or array of the fixed shape below. Every value is opened
// by the caller, one level at a time, so nesting deeper than the shape is a
// wrong type where it starts, and nothing recurses on the file's say. Each
// step answers whether it went on; the first error is kept.
class Reader : FirstError {
public:
    explicit Reader(std::string_view s) : c_{s} {}

    std::expected<Identity, base::Error> document() {
        Identity out;
        if (!readDocument(out)) return std::unexpected(std::move(error));
        return out;
    }

private:
    using FirstError::fail;
    using FirstError::ok;
    // Opens a container or passes a separator: whether it goes on, into `more`.
    bool ok(std::expected<bool, base::Error> next, bool& more) {
        if (!next) return fail(std::move(next.error()));
        more = *next;
        return true;
    }

    bool readDocument(Identity& out) {
        const auto& keys = kDocumentKeys;
        if (!ok(json::ToToken(c_))) return false;
        if (c_.s[c_.i] != '{') return fail(At("not a JSON object", c_.i));
        const bool read = object(keys, "", [&](std::size_t index) {
            switch (index) {
                case 0: return adapters(keys[index], out.pciAdapters.emplace(), true);
                case 1: return adapters(keys[index], out.adapters.emplace(), false);
                case 2: return hostinfo(out);
                default: return version(out.version);
            }
        });
        return read && ok(json::End(c_));
    }

    // The object whose '{' is at the cursor: each member's key one of `keys`,
    // once, and all of them there; `member(index)` reads each value.
    template <std::size_t N, typename Member>
    bool object(const std::array<std::string_view, N>& keys, std::string_view in, Member member) {
        std::array<bool, N> seen{};
        bool more = false;
        if (!ok(json::Open(c_), more)) return false;
        while (more) {
            std::size_t index = 0;
            if (!key(keys, index)) return false;
            if (seen[index]) {
                return fail(At("duplicate key " + Quoted(keys[index]) + std::string(in), keyAt_));
            }
            seen[index] = true;
            if (!member(index) || !ok(json::Next(c_, '}'), more)) return false;
        }
        return allSeen(keys, seen, in);
    }

    template <std::size_t N>
    bool allSeen(const std::array<std::string_view, N>& keys, const std::array<bool, N>& seen, std::string_view in) {
        for (std::size_t i = 0; i < N; ++i) {
            if (!seen[i]) return fail(base::Error{"missing key " + Quoted(keys[i]) + std::string(in)});
        }
        return true;
    }

    // The next member's key, which must be one of `keys`: its index. The
    // cursor is left at the member's value.
    template <std::size_t N>
    bool key(const std::array<std::string_view, N>& keys, std::size_t& index) {
        if (!ok(json::ToKey(c_))) return false;
        keyAt_ = c_.i;
        if (!ok(json::String(c_, &key_))) return false;
        index = 0;
        while (index < N && keys[index] != key_) ++index;
        if (index == N) return fail(At("unknown key", keyAt_));
        return ok(json::Colon(c_));
    }

    // The string at the cursor, decoded into `out` only when it may decode
    // to at most `limit` bytes; `fits` says whether it does. Every byte it
    // decodes to takes at most six of the file (\u00XX), so a longer text is
    // passed over undecoded: no file makes the reader hold a second copy of
    // a long text.
    bool text(std::string_view name, std::string& out, std::size_t limit, bool& fits) {
        if (c_.s[c_.i] != '"') return fail(At(Quoted(name) + " is not a string", c_.i));
        out.clear();
        json::Cursor end = c_;
        if (!ok(json::String(end, nullptr))) return false;
        if (end.i - c_.i - 2 > 6 * limit) {
            c_ = end;
            fits = false;
            return true;
        }
        if (!ok(json::String(c_, &out))) return false;
        fits = out.size() <= limit;
        return true;
    }

    // A text the reader does not keep (an adapter's fields): checked, not
    // decoded.
    bool skipText(std::string_view name) {
        if (c_.s[c_.i] != '"') return fail(At(Quoted(name) + " is not a string", c_.i));
        return ok(json::String(c_, nullptr));
    }

    bool version(std::string& out) {
        const std::size_t valueAt = c_.i;
        bool fits = false;
        if (!text(kVersion, out, kCommitSize, fits)) return false;
        if (fits && IsVersion(out)) return true;
        out.clear();
        return fail(At(Quoted(kVersion) + " is not a commit's 40 hex digits or unknown", valueAt));
    }

    // An adapter list: null, or an array of adapter records (the PCI list
    // not empty, each of its records a PCI adapter's); `count` is how many
    // it holds.
    bool adapters(std::string_view name, std::size_t& count, bool pci) {
        count = 0;
        if (c_.s[c_.i] == 'n') return ok(json::Literal(c_, "null"));
        if (c_.s[c_.i] != '[') return fail(At(Quoted(name) + " is neither null nor an array", c_.i));
        const std::size_t listAt = c_.i;
        bool more = false;
        if (!ok(json::Open(c_), more)) return false;
        if (pci && !more) return fail(At(Quoted(name) + " is empty, not null", listAt));
        while (more) {
            if (!ok(json::ToToken(c_)) || !record(name, pci)) return false;
            ++count;
            if (!ok(json::Next(c_, ']'), more)) return false;
        }
        return true;
    }

    bool record(std::string_view list, bool pci) {
        if (c_.s[c_.i] != '{') return fail(At("an adapter of " + Quoted(list) + " is not an object", c_.i));
        const std::string in = " in an adapter of " + Quoted(list);
        return object(kAdapterKeys, in, [&](std::size_t index) {
            const std::string_view name = kAdapterKeys[index];
            if (!pci || (name != kPnpDeviceId && name != kMacAddress)) return skipText(name);
            const std::size_t valueAt = c_.i;
            if (name == kPnpDeviceId) {
                // collection.exe writes the three letters as they are,
                // never escaped: the raw text is checked, not decoded.
                if (!c_.s.substr(c_.i).starts_with("\"PCI")) {
                    if (c_.s[c_.i] != '"') return skipText(name);
                    return fail(At(Quoted(name) + in + " does not begin with PCI", valueAt));
                }
                return skipText(name);
            }
            bool fits = false;
            if (!text(name, field_, hostinfo::CanonicalMacRoom().size(), fits)) return false;
            if (fits && (field_.empty() || hostinfo::IsCanonicalMac(field_))) return true;
            return fail(At(Quoted(name) + in + " is neither empty nor canonical", valueAt));
        });
    }

    bool hostinfo(Identity& out) {
        const auto& keys = kHostinfoKeys;
        if (c_.s[c_.i] != '{') return fail(At(Quoted(kHostinfoValue) + " is not an object", c_.i));
        return object(keys, "", [&](std::size_t index) {
            if (index == 0) return macs(out.macs);
            const std::size_t valueAt = c_.i;
            bool fits = false;
            if (!text(kUuid, out.uuid, kUuidSize, fits)) return false;
            return (fits && hostinfo::IsCanonicalUuid(out.uuid)) ||
                   fail(At(Quoted(kUuid) + " is not a canonical UUID", valueAt));
        });
    }

    bool macs(std::vector<hostinfo::MacOctets>& out) {
        if (c_.s[c_.i] != '[') return fail(At(Quoted(kMacAddresses) + " is not an array", c_.i));
        const std::size_t listAt = c_.i;
        bool more = false;
        if (!ok(json::Open(c_), more)) return false;
        if (!more) return fail(At(Quoted(kMacAddresses) + " is empty", listAt));
        while (more) {
            if (!ok(json::ToToken(c_))) return false;
            const std::size_t valueAt = c_.i;
            if (c_.s[c_.i] != '"') return fail(At("a MAC address is not a string", valueAt));
            bool fits = false;
            if (!text("a MAC address", field_, hostinfo::CanonicalMacRoom().size(), fits)) return false;
            if (!fits || !hostinfo::IsCanonicalMac(field_)) return fail(At("a MAC address is not canonical", valueAt));
            if (out.size() == kMaxMacAddresses) {
                out.clear();
                out.shrink_to_fit();
                return fail(
                    At(Quoted(kMacAddresses) + " holds more than " + std::to_string(kMaxMacAddresses) + " addresses",
                       valueAt));
            }
            out.push_back(*hostinfo::ParseMac(field_));
            if (!ok(json::Next(c_, ']'), more)) return false;
        }
        return true;
    }

    json::Cursor c_;
    std::string key_;
    std::string field_;
    std::size_t keyAt_ = 0;
};

}  // namespace

bool IsVersion(std::string_view text) {
    if (text == "unknown") return true;
    return text.size() == kCommitSize && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

std::expected<Identity, base::Error> ReadDocument(std::string_view bytes) {
    if (auto err = checkUtf8(bytes)) return std::unexpected(*err);
    return Reader(bytes).document();
}

}  // namespace document
