#pragma once

// The output document: what it holds and its exact bytes.

#include <string>
#include <string_view>

#include "hostinfo/hostinfo.h"

namespace collection {

// A PCI adapter as the document writes it: a copy of AllInterfaces[index]
// whose MAC text is `MacAddress`. It is kept as a position rather than a copy
// so that a run never holds every PCI adapter twice.
struct PciAdapter {
    std::size_t index;
    std::string MacAddress;
};
using PciAdapterList = std::optional<std::vector<PciAdapter>>;

struct jsonOut {
    PciAdapterList PciOnlyInterfaces;     // "pci_only_interfaces"
    hostinfo::AdapterList AllInterfaces;  // "all_interfaces"
    hostinfo::HostInfo HostinfoValue;     // "hostinfo_value"
    std::string Version;                  // "version"
};

// The document as indented JSON: four blanks per level, ": " after a key,
// "[]" for an empty list and null for an absent one, LF line ends and no line
// break after the final brace. Every field is written, empty or not. The
// records are released as soon as they are written, so that the document and
// the adapter lists are never both held whole.
std::string encodeDocument(jsonOut doc);

// An adapter list alone, indented the same way: null, [] or one record per
// element.
std::string encodeAdapterList(const hostinfo::AdapterList& list);

// `text` as a JSON string, escaped byte by byte: '"', '\\', \n, \r, \t, other
// control bytes as \u00xx, '<', '>', '&', U+2028 and U+2029 as \u escapes,
// and each byte that is not valid UTF-8 as \ufffd.
void appendJsonString(std::string& out, std::string_view text);

}  // namespace collection
