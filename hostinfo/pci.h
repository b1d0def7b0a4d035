#pragma once

// The PCI adapters: which adapters the document lists under
// "pci_only_interfaces", and in what form.

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "base/error.h"
#include "hostinfo/hostinfo.h"
#include "hostinfo/mac.h"

namespace hostinfo {

// Whether an adapter is a PCI device: its device identifier starts with "PCI"
// (case-sensitive).
bool isPciAdapter(const WinNic& nic);

// One PCI adapter of the full list: the document writes it as that adapter
// with its MAC text in canonical form, or empty where the text could not be
// read (no octets). It holds no copy of the adapter's strings.
struct PciAdapter {
    std::size_t index;  // into the full list
    MacOctets mac;

    bool operator==(const PciAdapter&) const = default;
};

// The PCI adapter list; absent when no adapter is a PCI device.
using PciList = std::optional<std::vector<PciAdapter>>;

// The PCI adapters of `all`, in its order. `report` gets the parse failure of
// each one whose MAC text cannot be read, once per such adapter, as it is
// met. The absent list when no adapter is a PCI device (or `all` is absent).
PciList pciOnlyWinNic(const AdapterList& all, const std::function<void(const base::Error&)>& report);

}  // namespace hostinfo
