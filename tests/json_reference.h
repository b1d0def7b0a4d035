#pragma once

// Plain byte-at-a-time forms of what the document writer and the adapter
// decoder do to a string, kept apart from the fast paths so that tests and
// fuzzing can hold those to them. Slow and obvious on purpose.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// `kind` at every place in and around an eight-byte word, where the fast
// paths change from words to single bytes: after 0 to 17 bytes 'a', and
// before 0, 1, 7, 8 or 9 bytes 'b'.
std::vector<std::string> AroundWords(std::string_view kind);

}  // namespace reference
