#pragma once

// Hardware UUID text: the two accepted input shapes and the canonical form.

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "base/error.h"

namespace hostinfo {

using Uuid = std::array<std::uint8_t, 16>;

// Accepts 8-4-4-4-12 hex digits (36 characters), optionally behind
// "urn:uuid:" in any letter case (45 characters). Failures:
// "invalid UUID length: N", "invalid urn prefix: \"...\"", "invalid UUID format".
std::expected<Uuid, base::Error> parseUuid(std::string_view text);

// 36 characters, lowercase hex, '-' after the 4th, 6th, 8th and 10th byte.
std::string canonicalUuid(const Uuid& uuid);

// Whether `text` is a UUID in canonical form: what the document's host
// identity holds.
bool IsCanonicalUuid(std::string_view text);

}  // namespace hostinfo
