#pragma once

// MAC address text: the forms the adapter query may report and the one
// canonical form that the output document uses.

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "base/error.h"

namespace hostinfo {

// The octets of a parsed address (6, 8 or 20), held in place: parsing
// allocates nothing, and an address takes 21 bytes. The octets past `count`
// are zero, so that addresses order as their canonical texts do (octet by
// octet, a shorter one first where one begins the other).
struct MacOctets {
    std::array<std::uint8_t, 20> bytes{};
    std::uint8_t count = 0;

    std::size_t size() const { return count; }
    std::uint8_t operator[](std::size_t k) const { return bytes[k]; }
    void push_back(std::uint8_t octet) { bytes[count++] = octet; }
    auto operator<=>(const MacOctets&) const = default;
};

// Accepts 6, 8 or 20 octets as hex pairs separated by ':' or '-' (one
// separator throughout) or as groups of four hex digits separated by '.'.
// Failure: "invalid MAC address", behind "address <text>: " unless the text is
// empty.
std::expected<MacOctets, base::Error> ParseMac(std::string_view text);

// Room for the longest canonical text: 20 octets.
using CanonicalMacRoom = std::array<char, 59>;

// Two lowercase hex digits per octet, ':' between octets; empty for no octets.
// The first form writes into `room` and allocates nothing.
std::string_view CanonicalMac(const MacOctets& octets, CanonicalMacRoom& room);
std::string CanonicalMac(const MacOctets& octets);

// Whether `text` is an address in canonical form: what the document's host
// identity holds. Allocates nothing.
bool IsCanonicalMac(std::string_view text);

}  // namespace hostinfo
