#pragma once

// The syntax of JSON text, in steps that move a cursor over it, for a
// decoder to put together in the shape it expects (the adapter list's
// decoder does), so that each rule of the grammar and its error text are
// written once. Failures are the texts a user sees: "unexpected end of JSON
// input", or "invalid character 'x' <context> (offset N)".

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/utf8.h"
#include "base/word_scan.h"

namespace base::json {

// A position in a JSON text.
struct Cursor {
    std::string_view s;
    std::size_t i = 0;
};

Error UnexpectedEnd();
// The byte at `at` does not belong there.
Error Invalid(std::string_view s, std::size_t at, std::string_view context);

inline bool AtEnd(const Cursor& c) { return c.i == c.s.size(); }

// PowerShell indents by blanks, so eight of them are passed at once.
inline void SkipSpace(Cursor& c) {
    namespace ws = word_scan;
    for (;;) {
        if (c.i + ws::kSize <= c.s.size() && ws::Load(c.s.data() + c.i) == ws::Repeat(' ')) {
            c.i += ws::kSize;
        } else if (c.i < c.s.size() && (c.s[c.i] == ' ' || c.s[c.i] == '\t' || c.s[c.i] == '\n' || c.s[c.i] == '\r')) {
            ++c.i;
        } else {
            return;
        }
    }
}

// Skips white space to the next token, which must exist.
inline std::optional<Error> ToToken(Cursor& c) {
    SkipSpace(c);
    if (AtEnd(c)) return UnexpectedEnd();
    return std::nullopt;
}

// Inside a string, bytes that need a closer look: the closing quote, an
// escape, a control byte (invalid) and the start of a multi-byte sequence
// (which may be ill-formed).
inline bool IsSpecialInString(unsigned char b) { return b < 0x20 || b >= 0x80 || b == '"' || b == '\\'; }

// The end of the run from `i` of plain bytes and well-formed UTF-8 sequences,
// which a decoded string keeps as they are: where a quote, a backslash, a
// control byte or an ill-formed byte stands, or the end.
inline std::size_t TextRunEnd(std::string_view s, std::size_t i) {
    namespace ws = word_scan;
    const auto special = [](std::uint64_t v) {
        return ws::ControlOrHighBytes(v) | ws::EqualBytes(v, '"') | ws::EqualBytes(v, '\\');
    };
    for (;;) {
        i = ws::FindFirst(s, i, special, IsSpecialInString);
        if (i == s.size() || static_cast<unsigned char>(s[i]) < 0x80) return i;
        const std::size_t n = utf8::SequenceLength(s, i);
        if (n == 0) return i;
        i += n;
    }
}

// The string whose opening quote is at the cursor, moved past; decoded into
// `out` when given, with ill-formed UTF-8 bytes and unpaired surrogate escapes
// as U+FFFD.
std::optional<Error> String(Cursor& c, std::string* out);

// The literal `word` (true, false, null) at the cursor, moved past.
std::optional<Error> Literal(Cursor& c, std::string_view word);

// Any one value at the cursor (after white space), moved past. Containers
// open on an explicit stack, so no nesting can exhaust the call stack.
std::optional<Error> SkipValue(Cursor& c);

// The failure of a step below that found no token it may pass: the end of
// the text, or the byte at the cursor with `context`. Built out of line, so
// that the steps' usual paths stay small enough to be inlined.
Error NoTokenHere(const Cursor& c, std::string_view context);

// Opens the container whose '[' or '{' is at the cursor: whether it holds an
// element or member. An empty one is passed whole.
inline std::expected<bool, Error> Open(Cursor& c) {
    const char close = c.s[c.i] == '[' ? ']' : '}';
    ++c.i;
    SkipSpace(c);
    if (AtEnd(c)) return std::unexpected(UnexpectedEnd());
    if (c.s[c.i] != close) return true;
    ++c.i;
    return false;
}

// After an element of an array (`close` is ']') or a member of an object
// ('}'): whether another follows. The comma or the closing byte is passed.
inline std::expected<bool, Error> Next(Cursor& c, char close) {
    SkipSpace(c);
    if (!AtEnd(c) && (c.s[c.i] == ',' || c.s[c.i] == close)) return c.s[c.i++] == ',';
    return std::unexpected(NoTokenHere(c, close == ']' ? "after array element" : "after object key:value pair"));
}

// A member's key must start at the next token.
inline std::optional<Error> ToKey(Cursor& c) {
    SkipSpace(c);
    if (!AtEnd(c) && c.s[c.i] == '"') return std::nullopt;
    return NoTokenHere(c, "looking for beginning of object key string");
}

// The colon after a member's key, passed, and the start of its value.
inline std::optional<Error> Colon(Cursor& c) {
    SkipSpace(c);
    if (AtEnd(c) || c.s[c.i] != ':') return NoTokenHere(c, "after object key");
    ++c.i;
    return ToToken(c);
}

// Nothing but white space is left.
std::optional<Error> End(Cursor& c);

// The members of the object at the next token, each key handed to
// `member(key, failed)`, which reads the member's value and answers true, or
// answers false to have it passed over; a failure it puts in `failed` ends
// the reading and is the answer. Failure: "not an object", or the grammar's.
template <class Member>
std::optional<Error> EachMember(Cursor& c, Member member) {
    if (auto err = ToToken(c)) return err;
    if (c.s[c.i] != '{') return Error{"not an object"};
    auto more = Open(c);
    if (!more) return more.error();
    std::string key;
    while (*more) {
        if (auto err = ToKey(c)) return err;
        if (auto err = String(c, &key)) return err;
        if (auto err = Colon(c)) return err;
        std::optional<Error> failed;
        if (!member(static_cast<const std::string&>(key), failed)) failed = SkipValue(c);
        if (failed) return failed;
        more = Next(c, '}');
        if (!more) return more.error();
    }
    return std::nullopt;
}

}  // namespace base::json
