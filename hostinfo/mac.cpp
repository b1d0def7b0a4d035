#include "hostinfo/mac.h"

#include <optional>

#include "base/hex.h"

namespace hostinfo {

namespace {

bool validOctetCount(std::size_t n) { return n == 6 || n == 8 || n == 20; }

std::optional<MacOctets> parseOctets(std::string_view text) {
    if (text.size() < 14) return std::nullopt;

    MacOctets octets;
    if (text[2] == ':' || text[2] == '-') {
        if ((text.size() + 1) % 3 != 0) return std::nullopt;
        const std::size_t n = (text.size() + 1) / 3;
        if (!validOctetCount(n)) return std::nullopt;
        for (std::size_t k = 0, x = 0; k < n; ++k, x += 3) {
            const int byte = base::HexByte(text[x], text[x + 1]);
            if (byte < 0) return std::nullopt;
            if (k + 1 < n && text[x + 2] != text[2]) return std::nullopt;
            octets.push_back(static_cast<std::uint8_t>(byte));
        }
    } else if (text[4] == '.') {
        if ((text.size() + 1) % 5 != 0) return std::nullopt;
        const std::size_t n = 2 * (text.size() + 1) / 5;
        if (!validOctetCount(n)) return std::nullopt;
        for (std::size_t k = 0, x = 0; k < n; k += 2, x += 5) {
            const int hi = base::HexByte(text[x], text[x + 1]);
            const int lo = base::HexByte(text[x + 2], text[x + 3]);
            if (hi < 0 || lo < 0) return std::nullopt;
            if (k + 2 < n && text[x + 4] != '.') return std::nullopt;
            octets.push_back(static_cast<std::uint8_t>(hi));
            octets.push_back(static_cast<std::uint8_t>(lo));
        }
    } else {
        return std::nullopt;
    }
    return octets;
}

}  // namespace

std::expected<MacOctets, base::Error> ParseMac(std::string_view text) {
    if (auto octets = parseOctets(text)) return *octets;
    std::string message = "invalid MAC address";
    if (!text.empty()) message = "address " + std::string(text) + ": " + message;
    return std::unexpected(base::Error{std::move(message)});
}

std::string_view CanonicalMac(const MacOctets& octets, CanonicalMacRoom& room) {
    std::size_t n = 0;
    for (std::size_t k = 0; k < octets.size(); ++k) {
        if (k > 0) room[n++] = ':';
        room[n++] = base::kHexDigits[octets[k] >> 4];
        room[n++] = base::kHexDigits[octets[k] & 0x0F];
    }
    return std::string_view(room.data(), n);
}

std::string CanonicalMac(const MacOctets& octets) {
    CanonicalMacRoom room;
    return std::string(CanonicalMac(octets, room));
}

bool IsCanonicalMac(std::string_view text) {
    const auto octets = parseOctets(text);
    CanonicalMacRoom room;
    return octets && CanonicalMac(*octets, room) == text;
}

}  // namespace hostinfo
