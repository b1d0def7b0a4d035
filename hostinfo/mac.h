#pragma once

// MAC address text: the forms the adapter query may report and the one
// canonical form that the output document uses.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace hostinfo {

// Accepts 6, 8 or 20 octets as hex pairs separated by ':' or '-' (one
// separator throughout) or as groups of four hex digits separated by '.'.
// Failure: "invalid MAC address", behind "address <text>: " unless the text is
// empty.
std::expected<std::vector<std::uint8_t>, base::Error> ParseMac(std::string_view text);

// Two lowercase hex digits per octet, ':' between octets; empty for no octets.
std::string CanonicalMac(const std::vector<std::uint8_t>& octets);

}  // namespace hostinfo
