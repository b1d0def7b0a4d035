#pragma once

// The strict reader of collection.txt: a collected file read as untrusted
// input, what a fleet's report needs of it, or why it is not a collection
// document.

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "hostinfo/mac.h"

namespace document {

// The largest file a reader of collected files takes as a document: far
// above any real one, which holds a few hundred bytes per adapter.
inline constexpr std::size_t kMaxDocumentSize = std::size_t{64} * 1024 * 1024;

// What a reader keeps of one host is bounded by the host, whatever its file
// holds. collection.exe lists one MAC address per physical adapter: a large
// server has a few dozen. 1,024 leaves room for any host this report is
// for, and keeps what one host's file can make the report hold to 21 KiB
// of addresses (hostinfo::MacOctets). A host listing more is a bad file.
inline constexpr std::size_t kMaxMacAddresses = 1024;

// The version collection.exe writes: its build's commit, 40 lowercase hex
// digits, or "unknown".
bool IsVersion(std::string_view text);

struct Identity {
    std::string version;                    // as IsVersion takes it
    std::string uuid;                       // canonical: lowercase, 8-4-4-4-12
    std::vector<hostinfo::MacOctets> macs;  // in the document's order
    // How many adapters each list holds, 0 for null; unknown where the
    // identity came without its document (an Intune Remediations row).
    std::optional<std::size_t> pciAdapters = 0;
    std::optional<std::size_t> adapters = 0;
};

// The document in `bytes`, which must be one docs/collection.schema.json
// takes, in the shape collection.exe writes: UTF-8; one object with the
// keys pci_only_interfaces, all_interfaces, hostinfo_value and version,
// each once and no other; adapter records of four text fields, each a PCI
// adapter's PnPDeviceID beginning with PCI and its MacAddress empty or
// canonical; pci_only_interfaces null or not empty; a non-empty list of
// canonical MAC addresses (at most kMaxMacAddresses) and a canonical UUID,
// and a version IsVersion takes. The error names the first thing that is
// not, with its offset, and never quotes the file. The caller bounds the
// size (kMaxDocumentSize).
std::expected<Identity, base::Error> ReadDocument(std::string_view bytes);

}  // namespace document
