#pragma once

// The keys of collection.txt, spelled once: the writer puts them in this
// order, the reader takes exactly these, and a test holds
// docs/collection.schema.json to them (tests/document_keys_test.cpp).

#include <array>
#include <string_view>

#include "hostinfo/hostinfo.h"

namespace document {

// The document's members, in the order they are written.
inline constexpr std::string_view kPciOnlyInterfaces = "pci_only_interfaces";
inline constexpr std::string_view kAllInterfaces = "all_interfaces";
inline constexpr std::string_view kHostinfoValue = "hostinfo_value";
inline constexpr std::string_view kVersion = "version";
inline constexpr std::array<std::string_view, 4> kDocumentKeys = {kPciOnlyInterfaces, kAllInterfaces, kHostinfoValue,
                                                                  kVersion};

// An adapter record's members: the operating system's property names, as
// the adapter query gives them.
inline constexpr std::array<std::string_view, 4> kAdapterKeys = hostinfo::kWinNicKeys;

// The host identity's members.
inline constexpr std::string_view kMacAddresses = "mac_addresses";
inline constexpr std::string_view kUuid = "uuid";
inline constexpr std::array<std::string_view, 2> kHostinfoKeys = {kMacAddresses, kUuid};

}  // namespace document
