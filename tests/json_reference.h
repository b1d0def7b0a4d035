#pragma once

// Plain, slow and obvious forms of what the document writer and the adapter
// decoder do, written apart from them and sharing no code with them (not even
// the UTF-8 helpers), so that tests and fuzzing can hold the fast paths to
// them: a fault in a rule the product writes once shows as a difference here.

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hostinfo/hostinfo.h"

namespace reference {

// `text` as a JSON string, quotes included, as the document writes it: '"',
// '\\', \n, \r, \t, other control bytes as \u00xx, '<', '>', '&', U+2028
// and U+2029 as \u escapes, each byte that starts no well-formed UTF-8
// sequence as \ufffd, every other byte as it is.
std::string JsonString(std::string_view text);

// The text of a JSON string whose content (what stands between the quotes)
// is all of `content`, decoded as the adapter decoder decodes it: escapes
// resolved, a \u escape of a high surrogate joined with a low one that
// follows, an unpaired surrogate and each ill-formed UTF-8 byte as U+FFFD.
// Empty when `content` does not hold one string's content: an unescaped
// quote, a control byte, a bad escape, or an escape cut short.
std::optional<std::string> DecodeStringContent(std::string_view content);

// A JSON value as the reference parser reads it.
struct Value {
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    std::string text;               // a string's decoded text
    std::vector<Value> elements;    // an array's elements, or an object's values
    std::vector<std::string> keys;  // an object's keys, in order, one per value
};

// The whole text as one JSON value (RFC 8259: white space is blank, tab, line
// feed and carriage return only), by recursive descent. A failure is the text
// the decoder gives for it: "unexpected end of JSON input", or "invalid
// character <c> <context> (offset N)". Nesting deeper than kMaxDepth is not
// read: nullopt.
inline constexpr std::size_t kMaxDepth = 10000;
std::optional<std::expected<Value, std::string>> ParseJson(std::string_view text);

// The adapter list the decoder must give for `text`, built from ParseJson's
// value by the decoding rules; nullopt where ParseJson gives nullopt.
std::optional<std::expected<hostinfo::AdapterList, std::string>> DecodeAdapterList(std::string_view text);

// `kind` at every place in and around an eight-byte word, where the fast
// paths change from words to single bytes: after 0 to 17 bytes 'a', and
// before 0, 1, 7, 8 or 9 bytes 'b'.
std::vector<std::string> AroundWords(std::string_view kind);

}  // namespace reference
