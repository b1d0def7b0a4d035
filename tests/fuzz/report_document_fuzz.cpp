// Any bytes as a collected file. The reader never fails to answer; what it
// reads is what the reference parser sees in the same bytes; a text it
// refuses as JSON the reader refuses too; and its reason is printable ASCII,
// so no byte of the file reaches the report unescaped.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "document/reader.h"
#include "hostinfo/mac.h"
#include "json_reference.h"

namespace {

const reference::Value* member(const reference::Value& object, std::string_view key) {
    for (std::size_t i = 0; i < object.keys.size(); ++i) {
        if (object.keys[i] == key) return &object.elements[i];
    }
    return nullptr;
}

std::size_t count(const reference::Value& list) {
    return list.kind == reference::Value::Kind::Null ? 0 : list.elements.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const auto doc = document::ReadDocument(input);
    const auto parsed = reference::ParseJson(input);
    if (!doc) {
        for (char c : doc.error().text) {
            if (c < 0x20 || c > 0x7E) std::abort();
        }
        return 0;
    }
    if (!parsed || !parsed->has_value()) std::abort();
    const reference::Value& root = **parsed;
    if (root.kind != reference::Value::Kind::Object || root.keys.size() != 4) std::abort();
    const reference::Value* identity = member(root, "hostinfo_value");
    if (identity == nullptr || member(*identity, "uuid")->text != doc->uuid) std::abort();
    const reference::Value* macs = member(*identity, "mac_addresses");
    if (macs->elements.size() != doc->macs.size()) std::abort();
    for (std::size_t i = 0; i < doc->macs.size(); ++i) {
        if (macs->elements[i].text != hostinfo::CanonicalMac(doc->macs[i])) std::abort();
    }
    if (member(root, "version")->text != doc->version) std::abort();
    // Nothing past the bounds is ever kept.
    if (!document::IsVersion(doc->version) || doc->macs.size() > document::kMaxMacAddresses) std::abort();
    if (count(*member(root, "pci_only_interfaces")) != doc->pciAdapters) std::abort();
    if (count(*member(root, "all_interfaces")) != doc->adapters) std::abort();
    return 0;
}
