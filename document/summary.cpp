#include "document/summary.h"

#include <array>

#include "base/iso_time.h"
#include "base/json_scan.h"
#include "base/utf8.h"
#include "document/first_error.h"
#include "document/reader.h"
#include "hostinfo/mac.h"
#include "hostinfo/uuid.h"

namespace document {

namespace json = base::json;

namespace {

constexpr std::array<std::string_view, 8> kKeys = {
    "host",    "uuid",          "mac_addresses",   "mac_addresses_left_out",
    "version", "last_run_time", "last_run_status", "last_success_time"};

// A JSON string of `text`, which is UTF-8: the quote, the backslash and
// control characters escaped.
void appendText(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (b < 0x20 || b == 0x7F) {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\u00";
            out += kHex[b >> 4];
            out += kHex[b & 15];
        } else {
            out += c;
        }
    }
    out += '"';
}

void appendTextOrNull(std::string& out, const std::optional<std::string>& text) {
    if (text) {
        appendText(out, *text);
    } else {
        out += "null";
    }
}

void appendKey(std::string& out, std::size_t index) {
    out += index == 0 ? "{\"" : ",\"";
    out += kKeys[index];
    out += "\":";
}

}  // namespace

std::string SummaryLine(const Summary& s) {
    // Everything but the addresses, then as many addresses as fit.
    std::string head;
    appendKey(head, 0);
    appendText(head, s.host);
    appendKey(head, 1);
    appendTextOrNull(head, s.uuid);
    appendKey(head, 2);
    std::string tail;
    appendKey(tail, 4);
    appendTextOrNull(tail, s.version);
    appendKey(tail, 5);
    appendTextOrNull(tail, s.lastRunTime);
    appendKey(tail, 6);
    tail += s.lastRunStatus ? std::to_string(*s.lastRunStatus) : "null";
    appendKey(tail, 7);
    appendTextOrNull(tail, s.lastSuccessTime);
    tail += '}';
    const std::size_t room = kMaxSummaryLine - 2;
    // The most the count can take: every address left out.
    const std::string widestCount = std::to_string(s.macs.size() + s.macsLeftOut);
    // What the line holds besides the list's addresses: `]`, the count's
    // key (`,"mac_addresses_left_out":`) and the count at its widest.
    const std::size_t fixed = head.size() + 1 + 1 + 1 + kKeys[3].size() + 2 + widestCount.size() + tail.size();
    std::string macs = "[";
    std::string item;
    std::size_t kept = 0;
    for (const std::string& mac : s.macs) {
        item.assign(kept != 0 ? "," : "");
        appendText(item, mac);
        if (fixed + macs.size() + item.size() > room) break;
        macs += item;
        ++kept;
    }
    macs += ']';
    std::string line = head + macs;
    appendKey(line, 3);
    line += std::to_string(s.macsLeftOut + (s.macs.size() - kept));
    return line + tail;
}

namespace {

class Reader : FirstError {
public:
    explicit Reader(std::string_view s) : c_{s} {}

    std::expected<Summary, base::Error> read() {
        Summary out;
        if (!readAll(out)) return std::unexpected(std::move(error));
        return out;
    }

private:
    using FirstError::fail;
    using FirstError::ok;

    bool expect(char c, std::string_view what) {
        if (c_.i < c_.s.size() && c_.s[c_.i] == c) {
            ++c_.i;
            return true;
        }
        if (c_.i == c_.s.size()) return fail(base::Error{"unexpected end of the summary"});
        return fail(At("not " + std::string(what), c_.i));
    }

    bool key(std::size_t index) {
        if (!expect(index == 0 ? '{' : ',', index == 0 ? "a JSON object" : "the next key")) return false;
        const std::size_t keyAt = c_.i;
        std::string k;
        if (c_.i >= c_.s.size() || c_.s[c_.i] != '"') return fail(At("not the key " + Quoted(kKeys[index]), keyAt));
        if (!ok(json::String(c_, &k))) return false;
        if (k != kKeys[index]) return fail(At("not the key " + Quoted(kKeys[index]), keyAt));
        return expect(':', "a colon");
    }

    bool isNull() {
        if (!c_.s.substr(c_.i).starts_with("null")) return false;
        c_.i += 4;
        return true;
    }

    // A string of at most `limit` bytes, as its text.
    bool text(std::string_view name, std::size_t limit, std::string& out) {
        if (c_.i >= c_.s.size() || c_.s[c_.i] != '"') return fail(At(Quoted(name) + " is not a string", c_.i));
        const std::size_t valueAt = c_.i;
        json::Cursor end = c_;
        if (!ok(json::String(end, nullptr))) return false;
        if (end.i - c_.i - 2 > 6 * limit) return fail(At(Quoted(name) + " is too long", valueAt));
        if (!ok(json::String(c_, &out))) return false;
        if (out.size() > limit) return fail(At(Quoted(name) + " is too long", valueAt));
        return true;
    }

    // A whole number of at most `max`, as JSON writes one: no sign, no
    // fraction, no leading zero.
    bool number(std::string_view name, std::uint64_t max, std::uint64_t& out) {
        const std::size_t valueAt = c_.i;
        out = 0;
        std::size_t digits = 0;
        while (c_.i < c_.s.size() && c_.s[c_.i] >= '0' && c_.s[c_.i] <= '9') {
            out = out * 10 + static_cast<std::uint64_t>(c_.s[c_.i] - '0');
            ++c_.i;
            if (++digits > 10) return fail(At(Quoted(name) + " is too large", valueAt));
        }
        if (digits == 0 || (digits > 1 && c_.s[valueAt] == '0')) {
            return fail(At(Quoted(name) + " is not a whole number", valueAt));
        }
        if (out > max) return fail(At(Quoted(name) + " is too large", valueAt));
        return true;
    }

    bool time(std::string_view name, std::optional<std::string>& out) {
        if (isNull()) return true;
        const std::size_t valueAt = c_.i;
        std::string t;
        if (!text(name, 20, t)) return false;
        if (!base::ParseIsoTime(t)) return fail(At(Quoted(name) + " is not a UTC time", valueAt));
        out = std::move(t);
        return true;
    }

    bool readAll(Summary& out) {
        std::string t;
        if (!key(0) || !text(kKeys[0], kMaxSummaryHost, out.host)) return false;
        if (out.host.empty()) return fail(At("\"host\" is empty", c_.i - 2));
        if (!key(1)) return false;
        if (!isNull()) {
            const std::size_t valueAt = c_.i;
            if (!text(kKeys[1], 36, t)) return false;
            if (!hostinfo::IsCanonicalUuid(t)) return fail(At("\"uuid\" is not a canonical UUID", valueAt));
            out.uuid = t;
        }
        if (!key(2) || !expect('[', "an array of MAC addresses")) return false;
        if (c_.i < c_.s.size() && c_.s[c_.i] == ']') {
            ++c_.i;
        } else {
            for (;;) {
                const std::size_t valueAt = c_.i;
                if (!text("a MAC address", hostinfo::CanonicalMacRoom().size(), t)) return false;
                if (!hostinfo::IsCanonicalMac(t)) return fail(At("a MAC address is not canonical", valueAt));
                if (out.macs.size() == kMaxMacAddresses) return fail(At("too many MAC addresses", valueAt));
                out.macs.push_back(t);
                if (c_.i < c_.s.size() && c_.s[c_.i] == ']') {
                    ++c_.i;
                    break;
                }
                if (!expect(',', "a comma or the end of the MAC addresses")) return false;
            }
        }
        std::uint64_t n = 0;
        if (!key(3) || !number(kKeys[3], 1'000'000'000, n)) return false;
        out.macsLeftOut = static_cast<std::size_t>(n);
        if (!key(4)) return false;
        if (!isNull()) {
            const std::size_t valueAt = c_.i;
            if (!text(kKeys[4], 40, t)) return false;
            if (!IsVersion(t)) return fail(At("\"version\" is not a commit's 40 hex digits or unknown", valueAt));
            out.version = t;
        }
        if (!key(5) || !time(kKeys[5], out.lastRunTime) || !key(6)) return false;
        if (!isNull()) {
            if (!number(kKeys[6], 0xFFFFFFFF, n)) return false;
            out.lastRunStatus = static_cast<std::uint32_t>(n);
        }
        if (!key(7) || !time(kKeys[7], out.lastSuccessTime) || !expect('}', "the end of the object")) return false;
        const std::string_view rest = c_.s.substr(c_.i);
        if (!rest.empty() && rest != "\n" && rest != "\r\n") return fail(At("text after the summary", c_.i));
        return true;
    }

    json::Cursor c_;
};

}  // namespace

std::expected<Summary, base::Error> ReadSummary(std::string_view line) {
    if (line.size() > kMaxSummaryLine) {
        return std::unexpected(base::Error{"longer than " + std::to_string(kMaxSummaryLine) + " bytes"});
    }
    for (std::size_t i = 0; i < line.size();) {
        const std::size_t n = base::utf8::SequenceLength(line, i);
        if (n == 0) return std::unexpected(At("not UTF-8", i));
        i += n;
    }
    return Reader(line).read();
}

}  // namespace document
