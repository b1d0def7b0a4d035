#include "hostinfo/identity.h"

#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/utf8.h"
#include "hostinfo/adapters.h"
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

namespace {

// Collects the physical adapters' canonical MAC texts and the distinct MAC
// failures, one adapter at a time.
class PhysicalMacFilter {
public:
    void add(const WinNic& nic) {
        if (isVirtualOrLoopback(nic.Description)) return;
        auto octets = ParseMac(nic.MacAddress);
        if (!octets) {
            if (seen_.insert(octets.error().text).second) failures_.push_back(std::move(octets.error().text));
            return;
        }
        result_.addresses.push_back(CanonicalMac(*octets));
    }

    MacList finish() && {
        if (!failures_.empty()) {
            std::string joined;
            for (const std::string& f : failures_) {
                if (!joined.empty()) joined += ' ';
                joined += f;
            }
            result_.error = base::Error{"[getWindowsMacAddress]: [" + joined + "]"};
        } else if (result_.addresses.empty()) {
            result_.error = base::Error{"[getWindowsMacAddress]: macaddress not found"};
        }
        return std::move(result_);
    }

private:
    MacList result_;
    std::vector<std::string> failures_;
    std::unordered_set<std::string> seen_;
};

}  // namespace

MacList physicalMacAddresses(const AdapterList& adapters) {
    PhysicalMacFilter filter;
    if (adapters) {
        for (const WinNic& nic : *adapters) filter.add(nic);
    }
    return std::move(filter).finish();
}

MacList getWindowsMacAddress(const platform::ProgramRunner& run) {
    // The list is filtered as it is decoded rather than kept whole: on a host
    // with a great many adapters it would double what the run holds.
    PhysicalMacFilter filter;
    if (auto err = forEachWindowsInterface([&](WinNic&& nic) { filter.add(nic); }, run)) {
        return MacList{{}, base::Error{"[getWindowsMacAddress]: " + err->text}};
    }
    return std::move(filter).finish();
}

std::optional<base::Error> updateHardwareInfo(HostState& state, const platform::ProgramRunner& run) {
    auto uuid = getHostUUID(run);
    if (!uuid) return base::Error{"failed to get uuid: " + uuid.error().text};
    state.hostUUIDStr = canonicalUuid(*uuid);

    MacList macs = getMacAddress(run);
    state.hostMacAddresses = std::move(macs.addresses);
    if (macs.error) return base::Error{"failed to get mac address: " + macs.error->text};
    return std::nullopt;
}

std::expected<HostInfo, base::Error> getHostInfo(const HostState& state) {
    if (state.hostMacAddresses.empty()) return std::unexpected(base::Error{"[GetHostInfo]: macaddress is not found"});
    if (state.hostUUIDStr.empty()) return std::unexpected(base::Error{"[GetHostInfo]: uuid is not found"});
    return HostInfo{state.hostMacAddresses, state.hostUUIDStr};
}

std::optional<base::Error> UpdateHardwareInfo(const platform::ProgramRunner& run) {
    return updateHardwareInfo(packageState, run);
}

std::expected<HostInfo, base::Error> GetHostInfo() { return getHostInfo(packageState); }

}  // namespace hostinfo
