#pragma once

// Decoding of the adapter query's output: JSON text in, adapter list out.

#include <expected>
#include <string_view>

#include "base/error.h"
#include "hostinfo/hostinfo.h"

namespace hostinfo {

// null gives the absent list, an array one record per element (null elements
// give empty records), and one bare object a one-element list, which is how
// the query prints a host with a single adapter. Keys match the record's key
// names exactly or ignoring ASCII case (U+017F counts as 's'); other keys are
// skipped; the last non-null value of a repeated key wins. A value of the wrong
// kind is not stored and, once the whole text is read, fails the decode with
// the first such mismatch. The syntax is checked in the same pass: a syntax
// error anywhere fails the decode, also after a mismatch, with its own text.
// The error text is the decoder's own, unprefixed. Memory that runs out throws
// std::bad_alloc: the query that called the decoder turns it into the
// system's text for lack of memory.
std::expected<AdapterList, base::Error> decodeAdapterList(std::string_view json);

}  // namespace hostinfo
