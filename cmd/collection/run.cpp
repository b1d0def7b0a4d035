#include "cmd/collection/run.h"

#include <string>

#include "cmd/collection/console.h"
#include "cmd/collection/document.h"
#include "cmd/collection/output_file.h"
#include "cmd/collection/version.h"
#include "hostinfo/hostinfo.h"
#include "hostinfo/mac.h"

namespace collection {

namespace {

constexpr std::string_view kOutputName = "collection.txt";

// The adapters whose device identifier starts with "PCI", with canonical MAC
// texts (empty where the text could not be read); absent when there are none.
PciAdapterList pciOnly(const hostinfo::AdapterList& all) {
    PciAdapterList pciOnlyWinNic;
    if (!all) return pciOnlyWinNic;
    for (std::size_t i = 0; i < all->size(); ++i) {
        const hostinfo::WinNic& nic = (*all)[i];
        if (!nic.PnPDeviceID.starts_with("PCI")) continue;
        auto octets = hostinfo::parseMac(nic.MacAddress);
        if (!octets) printMessage("failed to parse macaddress: " + octets.error().text);
        if (!pciOnlyWinNic) pciOnlyWinNic.emplace();
        pciOnlyWinNic->push_back({i, octets ? hostinfo::canonicalMac(*octets) : std::string()});
    }
    return pciOnlyWinNic;
}

}  // namespace

int collectionRun() {
    jsonOut doc;
    auto all = hostinfo::GetWindowsInterfaces();
    if (!all) {
        printMessage("failed to get host interface: " + all.error().text);
        return 1;
    }
    doc.AllInterfaces = std::move(*all);
    doc.PciOnlyInterfaces = pciOnly(doc.AllInterfaces);

    if (auto err = hostinfo::UpdateHardwareInfo()) {
        printMessage("[warning] faild to update hardware informaiton: " + err->text);
    }
    auto host = hostinfo::GetHostInfo();
    if (!host) {
        printMessage("failed to get hostinfo: " + host.error().text);
        return 1;
    }
    doc.HostinfoValue = std::move(*host);
    doc.Version = commitHash;

    // Encoding these records cannot fail, so there is no "failed to parse
    // values" path. The file is opened only now, so that a run that fails
    // earlier leaves an existing one untouched.
    const std::string bytes = encodeDocument(std::move(doc));
    auto file = createOutputFile(kOutputName);
    if (!file) {
        printMessage("failed to create output text: " + file.error().text);
        return 1;
    }
    if (auto err = writeAll(*file, kOutputName, bytes)) {
        printMessage("failed to write output: " + err->text);
        return 1;
    }
    return 0;
}

}  // namespace collection
