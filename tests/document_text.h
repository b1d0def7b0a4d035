#pragma once

// The output document gathered in memory, for tests, fuzzing and benchmarks.
// The command itself never holds it: it writes straight into collection.txt
// through writeDocument.

#include <string>
#include <string_view>

#include "document/writer.h"

namespace document {

// The whole document, byte for byte as writeDocument writes it.
std::string encodeDocument(const jsonOut& doc);

// The "all_interfaces" value of a document holding `list`, as written there:
// null, [] or one record per element, indented at its level in the document.
std::string encodeAdapterList(const hostinfo::AdapterList& list);

// `text` as the document writes a JSON string: '"', '\\', \n, \r, \t, other
// control bytes as \u00xx, '<', '>', '&', U+2028 and U+2029 as \u escapes,
// and each byte that is not valid UTF-8 as \ufffd.
std::string jsonString(std::string_view text);

}  // namespace document
