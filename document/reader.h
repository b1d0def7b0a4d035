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

// What a reader keeps of one host is bounded, whatever the file holds. The
// version collection.exe writes is its build's commit (40 or 64 hex digits,
// or "unknown") or a text the build was given: 256 bytes hold any of them.
// It lists one MAC address per physical adapter: 65,536 is three times the
// largest host it is measured on (20,000 ports, bench/README.md).
inline constexpr std::size_t kMaxVersionSize = 256;
inline constexpr std::size_t kMaxMacAddresses = 65536;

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
// addresses (at most kMaxMacAddresses) and a canonical UUID, and a version
// of at most kMaxVersionSize bytes. The error names the first thing that is
// not, with its offset, and never quotes the file. The caller bounds the
// size (kMaxDocumentSize).
std::expected<Identity, base::Error> ReadDocument(std::string_view bytes);

}  // namespace document
