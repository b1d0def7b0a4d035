#pragma once

// UTF-8 helpers shared by the JSON reader, the document writer and the text
// forms. Invalid input is handled byte by byte: every byte that does not start
// a well-formed sequence counts as one invalid unit.

#include <cstddef>
#include <string>
#include <string_view>

namespace base::utf8 {

// Length (1 to 4) of the well-formed sequence that starts at s[i], or 0 when
// the byte there does not start one (overlong forms, surrogates and values
// above U+10FFFF are not well formed).
std::size_t SequenceLength(std::string_view s, std::size_t i);

// The code point of a sequence that SequenceLength accepted.
char32_t Decode(std::string_view s, std::size_t i, std::size_t length);

void Append(std::string& out, char32_t codePoint);

inline constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// UTF-8 to UTF-16 and back, for the Windows API boundary. Each invalid
// UTF-8 byte and each unpaired surrogate becomes U+FFFD.
std::u16string ToUtf16(std::string_view text);
std::string FromUtf16(std::u16string_view text);

// The same for names the system gives, which need not be valid UTF-16 (a
// file's name may hold an unpaired surrogate): FromUtf16Exact writes an
// unpaired surrogate as the three bytes UTF-8's pattern gives it (ED A0 80
// to ED BF BF, as WTF-8 does), which no valid UTF-8 holds and ToUtf16Exact
// reads back as that surrogate, so such a name comes back to the system as
// it was given. Everything else is as above.
std::u16string ToUtf16Exact(std::string_view text);
std::string FromUtf16Exact(std::u16string_view text);

// The text upper-cased character by character, Unicode-wide, as far as the
// result can contain ASCII: ASCII letters and the characters whose full upper
// case holds ASCII letters (such as U+017F, U+00DF, U+0149 or the ligature
// U+FB02; the table in utf8.cpp lists all 17) are mapped; every other
// character is copied unchanged. Searching the result for
// an ASCII needle gives the same answer as searching the fully upper-cased
// text.
std::string UpperForAsciiSearch(std::string_view text);

// Whether UpperForAsciiSearch(text) contains `needle`, upper-case ASCII.
// ASCII text, the usual case, is searched where it stands, without the copy.
bool ContainsUpperAscii(std::string_view text, std::string_view needle);

}  // namespace base::utf8
