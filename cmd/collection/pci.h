#pragma once

// The PCI adapters: which adapters the document lists under
// "pci_only_interfaces", and in what form.

#include <functional>

#include "base/error.h"
#include "hostinfo/hostinfo.h"

namespace collection {

// Whether an adapter is a PCI device: its device identifier starts with "PCI"
// (case-sensitive).
bool isPciAdapter(const hostinfo::WinNic& nic);

// Copies of the PCI adapters of `all`, in its order, each with its MAC text
// in canonical form, or empty where that text cannot be read: then `report`
// gets the parse failure, once per such adapter, as it is met. The absent
// list when no adapter is a PCI device (or `all` is absent).
hostinfo::AdapterList pciOnlyWinNic(const hostinfo::AdapterList& all,
                                    const std::function<void(const base::Error&)>& report);

}  // namespace collection
