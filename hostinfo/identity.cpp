#include "hostinfo/identity.h"

#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/utf8.h"
#include "hostinfo/mac.h"
#include "hostinfo/queries.h"

namespace hostinfo {

namespace {

// The package state: written only by UpdateHardwareInfo, read only by
// GetHostInfo, alive until the process ends.
HostState packageState;

std::expected<Uuid, base::Error> getHostUUID(const platform::ProgramRunner& run) { return getWindowsUUIDFromHW(run); }

MacList getMacAddress(const platform::ProgramRunner& run) { return getWindowsMacAddress(run); }

bool isVirtualOrLoopback(std::string_view description) {
    for (const std::string_view marker : {"VMware", "VirtualBox", "Hyper-V"}) {
        if (description.find(marker) != std::string_view::npos) return true;
    }
    return base::utf8::ContainsUpperAscii(description, "LOOPBACK");
}

}  // namespace

std::expected<Uuid, base::Error> getWindowsUUIDFromHW(const platform::ProgramRunner& run) {
    auto output = run(kPowerShell, uuidQueryArgs());
    if (!output) return std::unexpected(std::move(output.error()));
    // The line ends in CR LF; an output too short to hold it leaves nothing.
    std::string_view text = *output;
    text = text.size() < 2 ? std::string_view() : text.substr(0, text.size() - 2);
    return parseUuid(text);
}

MacList physicalMacAddresses(const AdapterList& adapters) {
    MacList result;
    std::vector<std::string> failures;  // distinct, in the order first met
    std::unordered_set<std::string> seen;
    if (adapters) {
        for (const WinNic& nic : *adapters) {
            if (isVirtualOrLoopback(nic.Description())) continue;
            auto octets = ParseMac(nic.MacAddress());
            if (!octets) {
                if (seen.insert(octets.error().text).second) failures.push_back(std::move(octets.error().text));
                continue;
            }
            result.addresses.push_back(CanonicalMac(*octets));
        }
    }
    if (!failures.empty()) {
        std::string joined;
        for (const std::string& f : failures) {
            if (!joined.empty()) joined += ' ';
            joined += f;
        }
        result.error = base::Error{"[getWindowsMacAddress]: [" + joined + "]"};
    } else if (result.addresses.empty()) {
        result.error = base::Error{"[getWindowsMacAddress]: macaddress not found"};
    }
    return result;
}

MacList getWindowsMacAddress(const platform::ProgramRunner& run) {
    auto adapters = GetWindowsInterfaces(run);
    if (!adapters) return MacList{{}, base::Error{"[getWindowsMacAddress]: " + adapters.error().text}};
    return physicalMacAddresses(*adapters);
}

std::optional<base::Error> updateHostState(HostState& state, const platform::ProgramRunner& run) {
    auto uuid = getHostUUID(run);
    if (!uuid) return base::Error{"failed to get uuid: " + uuid.error().text};
    state.hostUUIDStr = canonicalUuid(*uuid);

    MacList macs = getMacAddress(run);
    state.hostMacAddresses = std::move(macs.addresses);
    if (macs.error) return base::Error{"failed to get mac address: " + macs.error->text};
    return std::nullopt;
}

std::expected<HostInfo, base::Error> hostInfoOf(const HostState& state) {
    if (state.hostMacAddresses.empty()) return std::unexpected(base::Error{"[GetHostInfo]: macaddress is not found"});
    if (state.hostUUIDStr.empty()) return std::unexpected(base::Error{"[GetHostInfo]: uuid is not found"});
    return HostInfo{state.hostMacAddresses, state.hostUUIDStr};
}

std::optional<base::Error> UpdateHardwareInfo(const platform::ProgramRunner& run) {
    return updateHostState(packageState, run);
}

std::expected<HostInfo, base::Error> GetHostInfo() { return hostInfoOf(packageState); }

}  // namespace hostinfo
