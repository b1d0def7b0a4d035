#pragma once

// Times as UTC ISO 8601 text (2027-01-02T06:00:03Z) and back, in seconds
// since 1970-01-01 UTC.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace base {

// 2027-01-02T06:00:03Z; years 0 to 9999.
std::string IsoTime(std::int64_t seconds);

// Exactly the form IsoTime writes, of a real date and time (no 24:00, no
// leap second): its seconds.
std::optional<std::int64_t> ParseIsoTime(std::string_view text);

// The form Microsoft Graph gives a DateTimeOffset in: IsoTime's, or with a
// fraction of a second (up to 9 digits, dropped) and an offset (+01:00)
// in place of Z.
std::optional<std::int64_t> ParseGraphTime(std::string_view text);

}  // namespace base
