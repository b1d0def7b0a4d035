#pragma once

// What the host-information package offers: the adapter inventory, the host
// identity (hardware UUID and physical MAC addresses) and the records they
// travel in.

#include <array>
#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "platform/process.h"

namespace hostinfo {

// One network adapter as the operating system reports it: four texts, in
// this order. A value the query did not give, or gave as null, is empty text.
// The texts are kept one after another in one block: an adapter costs one
// allocation at most, and a list of them little more than their text.
class WinNic {
public:
    WinNic() = default;
    WinNic(std::string_view name, std::string_view description, std::string_view pnpDeviceId,
           std::string_view macAddress) {
        text_.reserve(name.size() + description.size() + pnpDeviceId.size() + macAddress.size());
        std::size_t k = 0;
        for (const std::string_view part : {name, description, pnpDeviceId}) {
            text_ += part;
            ends_[k++] = text_.size();
        }
        text_ += macAddress;
    }

    std::string_view Name() const { return part(0, ends_[0]); }
    std::string_view Description() const { return part(ends_[0], ends_[1]); }  // "InterfaceDescription"
    std::string_view PnPDeviceID() const { return part(ends_[1], ends_[2]); }
    std::string_view MacAddress() const { return part(ends_[2], text_.size()); }

    bool operator==(const WinNic&) const = default;

private:
    std::string_view part(std::size_t from, std::size_t to) const {
        return std::string_view(text_).substr(from, to - from);
    }

    std::string text_;                   // the four texts, one after another
    std::array<std::size_t, 3> ends_{};  // where the first three end in it
};

// The JSON key of each of WinNic's texts, in its order: the adapter query
// gives them under these names, and collection.txt writes them so.
inline constexpr std::array<std::string_view, 4> kWinNicKeys = {"Name", "InterfaceDescription", "PnPDeviceID",
                                                                "MacAddress"};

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
