#pragma once

// The writer of collection.txt: what the document holds and its exact bytes.

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/error.h"
#include "hostinfo/hostinfo.h"
#include "hostinfo/pci.h"

namespace document {

// The document's content, written in this order.
struct jsonOut {
    hostinfo::PciList PciOnlyInterfaces;  // "pci_only_interfaces": adapters of AllInterfaces, see pciOnlyWinNic
    hostinfo::AdapterList AllInterfaces;  // "all_interfaces"
    hostinfo::HostInfo HostinfoValue;     // "hostinfo_value"
    std::string Version;                  // "version"
};

// Receives the document's bytes in order, one piece at a time, never an empty
// one. An error stops the writing.
using DocumentSink = std::function<std::optional<base::Error>(std::string_view bytes)>;  // base::Sink

// The size of the buffer the command writes the document through.
constexpr std::size_t kDocumentBufferSize = std::size_t{64} * 1024;

// Writes the document as indented JSON: four blanks per level, ": " after a
// key, "[]" for an empty list and null for an absent one, LF line ends and no
// line break after the final brace. Every field is written, empty or not.
// Strings are escaped byte by byte: '"', '\\', \n, \r, \t, other control bytes
// as \u00xx, '<', '>', '&', U+2028 and U+2029 as \u escapes, and each byte
// that is not valid UTF-8 as \ufffd. The bytes go through `buffer` (not
// empty): the sink receives full buffers, then what is left. Returns the
// sink's first error; nothing is handed to it after that. Nothing is allocated
// here, so a sink that allocates nothing either can take the document once
// memory has run out.
std::optional<base::Error> writeDocument(const jsonOut& doc, std::span<char> buffer, const DocumentSink& sink);

}  // namespace document
