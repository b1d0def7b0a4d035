#pragma once

// The strict reader of collection.txt: a collected file read as untrusted
// input, what a fleet's report needs of it, or why it is not a collection
// document.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace document {

// The largest file a reader of collected files takes as a document: far
// above any real one, which holds a few hundred bytes per adapter.
inline constexpr std::size_t kMaxDocumentSize = std::size_t{64} * 1024 * 1024;

struct Identity {
    std::string version;
    std::string uuid;               // canonical: lowercase, 8-4-4-4-12
    std::vector<std::string> macs;  // canonical, in the document's order
    std::size_t pciAdapters = 0;    // 0 for null
    std::size_t adapters = 0;       // 0 for null
};

// The document in `bytes`, which must be exactly what collection.exe writes
// in shape: UTF-8; one object with the keys pci_only_interfaces,
// all_interfaces, hostinfo_value and version, each once and no other;
// adapter records of four text fields; a non-empty list of canonical MAC
// addresses and a canonical UUID. The error names the first thing that is
// not, with its offset, and never quotes the file. The caller bounds the
// size (kMaxDocumentSize).
std::expected<Identity, base::Error> ReadDocument(std::string_view bytes);

}  // namespace document
