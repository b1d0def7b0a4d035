#pragma once

// Eight bytes at a time, for scanners that look for the first byte needing
// care in a run of bytes needing none. Each test marks the high bit of every
// byte it matches, exactly (no false marks from carries), so the first mark
// is the answer. Portable C++: a memcpy load and integer arithmetic, which the
// compiler turns into plain word operations.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace base::word_scan {

inline constexpr std::size_t kSize = sizeof(std::uint64_t);
inline constexpr std::uint64_t kOnes = 0x0101010101010101u;
inline constexpr std::uint64_t kHighs = 0x8080808080808080u;
inline constexpr std::uint64_t kLows = 0x7F7F7F7F7F7F7F7Fu;

// The eight bytes at `p`, the first in memory where the machine puts it.
inline std::uint64_t Load(const char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

constexpr std::uint64_t Repeat(unsigned char c) { return kOnes * c; }

// Bytes that are zero. (b & 0x7F) + 0x7F reaches the high bit unless b's low
// seven bits are zero, and never carries into the next byte.
constexpr std::uint64_t ZeroBytes(std::uint64_t v) { return ~(((v & kLows) + kLows) | v | kLows); }

// Bytes equal to `c`.
constexpr std::uint64_t EqualBytes(std::uint64_t v, unsigned char c) { return ZeroBytes(v ^ Repeat(c)); }

// Bytes below 0x20 (control bytes) or from 0x80 (not ASCII).
constexpr std::uint64_t ControlOrHighBytes(std::uint64_t v) { return (~((v & kLows) + Repeat(0x60)) | v) & kHighs; }

// Where the first marked byte stands in memory, 0 to 7; `marks` is not zero.
inline std::size_t FirstMarked(std::uint64_t marks) {
    if constexpr (std::endian::native == std::endian::little) {
        return static_cast<std::size_t>(std::countr_zero(marks)) / 8;
    } else {
        return static_cast<std::size_t>(std::countl_zero(marks)) / 8;
    }
}

// Where the first byte from s[i] on that `marks` marks stands, or s.size():
// eight bytes at a time, then the last few one at a time with `marked`, the
// same test on a single byte.
template <typename Marks, typename Marked>
std::size_t FindFirst(std::string_view s, std::size_t i, Marks marks, Marked marked) {
    for (; i + kSize <= s.size(); i += kSize) {
        if (const std::uint64_t m = marks(Load(s.data() + i))) return i + FirstMarked(m);
    }
    while (i < s.size() && !marked(static_cast<unsigned char>(s[i]))) ++i;
    return i;
}

}  // namespace base::word_scan
