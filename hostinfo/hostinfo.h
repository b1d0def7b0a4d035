#pragma once

// What the host-information package offers: the adapter inventory, the host
// identity (hardware UUID and physical MAC addresses) and the records they
// travel in.

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "platform/process.h"

namespace hostinfo {

// One network adapter as the operating system reports it. A value the query
// did not give, or gave as null, is empty text.
struct WinNic {
    std::string Name;
    std::string Description;  // read and written under "InterfaceDescription"
    std::string PnPDeviceID;
    std::string MacAddress;

    bool operator==(const WinNic&) const = default;
};

// An adapter list that may be absent: the query can print null, which is
// written back as null, apart from an empty array.
using AdapterList = std::optional<std::vector<WinNic>>;

using macAddresses = std::vector<std::string>;

struct HostInfo {
    macAddresses MacAddress;  // canonical MAC texts, "mac_addresses"
    std::string UUID;         // canonical UUID text, "uuid"
};

// Runs the adapter query and decodes what it prints. Every call runs the query
// again.
std::expected<AdapterList, base::Error> GetWindowsInterfaces(const platform::ProgramRunner& run);

// Refreshes the package state: the hardware UUID, then the MAC addresses of the
// physical adapters. Returns the error, if any. A failed UUID query changes
// nothing and runs no adapter query; otherwise the UUID is replaced, and so is
// the MAC list: by the addresses that parsed, also when some MAC texts were
// refused, and by an empty list when the adapter query failed.
std::optional<base::Error> UpdateHardwareInfo(const platform::ProgramRunner& run);

// Hands out the package state, refusing an empty MAC list or an empty UUID.
std::expected<HostInfo, base::Error> GetHostInfo();

}  // namespace hostinfo
