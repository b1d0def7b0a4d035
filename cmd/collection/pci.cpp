#include "cmd/collection/pci.h"

#include "hostinfo/mac.h"

namespace collection {

bool isPciAdapter(const hostinfo::WinNic& nic) { return nic.PnPDeviceID.starts_with("PCI"); }

hostinfo::AdapterList pciOnlyWinNic(const hostinfo::AdapterList& all,
                                    const std::function<void(const base::Error&)>& report) {
    hostinfo::AdapterList pci;
    if (!all) return pci;
    for (const hostinfo::WinNic& nic : *all) {
        if (!isPciAdapter(nic)) continue;
        hostinfo::WinNic copy = nic;
        if (auto octets = hostinfo::ParseMac(nic.MacAddress)) {
            copy.MacAddress = hostinfo::CanonicalMac(*octets);
        } else {
            report(octets.error());
            copy.MacAddress.clear();
        }
        if (!pci) pci.emplace();
        pci->push_back(std::move(copy));
    }
    return pci;
}

}  // namespace collection
