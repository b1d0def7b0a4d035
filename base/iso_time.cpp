#include "base/iso_time.h"

#include <chrono>
#include <cstdio>

namespace base {

namespace {

// The number of `count` digits at `text[at]`, or nothing.
std::optional<int> digits(std::string_view text, std::size_t at, std::size_t count) {
    if (at + count > text.size()) return std::nullopt;
    int n = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        n = n * 10 + (text[i] - '0');
    }
    return n;
}

// YYYY-MM-DDTHH:MM:SS at the start of `text`: its seconds.
std::optional<std::int64_t> dateAndTime(std::string_view text) {
    if (text.size() < 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':')
        return std::nullopt;
    const auto y = digits(text, 0, 4), mo = digits(text, 5, 2), d = digits(text, 8, 2);
    const auto h = digits(text, 11, 2), mi = digits(text, 14, 2), s = digits(text, 17, 2);
    if (!y || !mo || !d || !h || !mi || !s || *h > 23 || *mi > 59 || *s > 59) return std::nullopt;
    using namespace std::chrono;
    const year_month_day ymd{year{*y}, month{static_cast<unsigned>(*mo)}, day{static_cast<unsigned>(*d)}};
    if (!ymd.ok()) return std::nullopt;
    const sys_days days{ymd};
    return static_cast<std::int64_t>(days.time_since_epoch().count()) * 86400 + std::int64_t{*h} * 3600 +
           std::int64_t{*mi} * 60 + *s;
}

}  // namespace

std::string IsoTime(std::int64_t seconds) {
    using namespace std::chrono;
    const sys_seconds t{std::chrono::seconds{seconds}};
    const sys_days day = floor<days>(t);
    const year_month_day ymd{day};
    const hh_mm_ss<std::chrono::seconds> clock{t - day};
    char text[32];
    const int year = static_cast<int>(ymd.year());
    (void)std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", year, static_cast<unsigned>(ymd.month()),
                        static_cast<unsigned>(ymd.day()), static_cast<int>(clock.hours().count()),
                        static_cast<int>(clock.minutes().count()), static_cast<int>(clock.seconds().count()));
    return text;
}

std::optional<std::int64_t> ParseIsoTime(std::string_view text) {
    if (text.size() != 20 || text[19] != 'Z') return std::nullopt;
    return dateAndTime(text);
}

std::optional<std::int64_t> ParseGraphTime(std::string_view text) {
    auto seconds = dateAndTime(text);
    if (!seconds) return std::nullopt;
    std::size_t at = 19;
    if (at < text.size() && text[at] == '.') {
        const std::size_t first = ++at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
        if (at == first || at - first > 9) return std::nullopt;
    }
    if (at + 1 == text.size() && text[at] == 'Z') return seconds;
    if (at + 6 != text.size() || (text[at] != '+' && text[at] != '-') || text[at + 3] != ':') return std::nullopt;
    const auto h = digits(text, at + 1, 2), m = digits(text, at + 4, 2);
    if (!h || !m || *h > 23 || *m > 59) return std::nullopt;
    const std::int64_t offset = std::int64_t{*h} * 3600 + std::int64_t{*m} * 60;
    // 06:00+01:00 is 05:00 UTC.
    return text[at] == '+' ? *seconds - offset : *seconds + offset;
}

}  // namespace base
