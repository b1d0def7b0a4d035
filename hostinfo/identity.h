#pragma once

// The host identity's parts, open to tests: the package state as a value, the
// UUID query and the MAC address list. hostinfo.h holds the package's own entry
// points, which work on the one package-wide state.

#include <expected>
#include <optional>
#include <string>

#include "hostinfo/hostinfo.h"
#include "hostinfo/uuid.h"

namespace hostinfo {

struct HostState {
    std::string hostUUIDStr;        // canonical, or empty before a successful UUID query
    macAddresses hostMacAddresses;  // canonical, physical adapters only, in adapter order
};

// The addresses that parsed and, when something went wrong, the error. A list
// with unreadable MAC texts keeps the addresses that did parse.
struct MacList {
    macAddresses addresses;
    std::optional<base::Error> error;
};

// The UUID query: runs it, drops the CR LF that ends its line and parses the
// rest.
std::expected<Uuid, base::Error> getWindowsUUIDFromHW(const platform::ProgramRunner& run);

// The adapter inventory (GetWindowsInterfaces), filtered by
// physicalMacAddresses; its failure behind "[getWindowsMacAddress]: ".
MacList getWindowsMacAddress(const platform::ProgramRunner& run);

// The physical adapters' canonical MAC texts, in list order: virtual and
// loopback adapters are skipped, and each distinct MAC failure is reported
// once, in the order first met.
MacList physicalMacAddresses(const AdapterList& adapters);

// UpdateHardwareInfo and GetHostInfo on a state of the caller's.
std::optional<base::Error> updateHostState(HostState& state, const platform::ProgramRunner& run);
std::expected<HostInfo, base::Error> hostInfoOf(const HostState& state);

}  // namespace hostinfo
