#include "hostinfo/pci.h"

#include <algorithm>

namespace hostinfo {

bool isPciAdapter(const WinNic& nic) { return nic.PnPDeviceID().starts_with("PCI"); }

PciList pciOnlyWinNic(const AdapterList& all, const std::function<void(const base::Error&)>& report) {
    PciList pci;
    if (!all) return pci;
    const auto count = std::count_if(all->begin(), all->end(), isPciAdapter);
    if (count == 0) return pci;
    pci.emplace().reserve(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < all->size(); ++i) {
        const WinNic& nic = (*all)[i];
        if (!isPciAdapter(nic)) continue;
        PciAdapter entry{i, {}};
        if (auto octets = ParseMac(nic.MacAddress())) {
            entry.mac = *octets;
        } else {
            report(octets.error());
        }
        pci->push_back(entry);
    }
    return pci;
}

}  // namespace hostinfo
