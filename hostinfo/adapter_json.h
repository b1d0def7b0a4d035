#pragma once

// Decoding of the adapter query's output: JSON text in, adapter list out.

#include <expected>
#include <functional>
#include <string_view>

#include "base/error.h"
#include "hostinfo/hostinfo.h"

namespace hostinfo {

// Receives decoded adapters one at a time.
using AdapterVisitor = std::function<void(WinNic&&)>;

// The whole text is checked as JSON first; any syntax error fails. Then:
// null gives the absent list, an array one record per element (null elements
// give empty records), and one bare object a one-element list, which is how
// the query prints a host with a single adapter. Keys match the record's key
// names exactly or ignoring ASCII case (U+017F counts as 's'); other keys are
// skipped; the last non-null value of a repeated key wins. A value of the wrong
// kind is not stored and, once the whole text is read, fails the decode with
// the first such mismatch. The error text is the decoder's own, unprefixed.
// Memory that runs out throws std::bad_alloc: the query that called the
// decoder turns it into the system's text for lack of memory.
std::expected<AdapterList, base::Error> decodeAdapterList(std::string_view json);

// The same decoding, handing each record to `visit` in order instead of
// keeping the list. Returns whether there was a list (false for null). After a
// failure, the records already visited do not count. std::bad_alloc from
// `visit` passes through, as the decoder's own does.
std::expected<bool, base::Error> decodeAdapters(std::string_view json, const AdapterVisitor& visit);

}  // namespace hostinfo
