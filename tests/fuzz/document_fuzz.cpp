// The document encoder fed with decoded lists and arbitrary host texts: the
// result must be valid JSON to the reference parser, hold only valid UTF-8 and no raw control bytes,
// give back the adapter list, and write the text as the byte-at-a-time
// reference does.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/utf8.h"
#include "document_text.h"
#include "hostinfo/adapter_json.h"
#include "hostinfo/pci.h"
#include "json_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    // The first line is free text for the host identity, the rest the adapter
    // output.
    const std::size_t cut = input.find('\n');
    const std::string_view text = cut == std::string_view::npos ? input : input.substr(0, cut);
    const std::string_view json = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);

    document::jsonOut doc;
    if (auto list = hostinfo::decodeAdapterList(json)) doc.AllInterfaces = *list;
    doc.PciOnlyInterfaces = hostinfo::pciOnlyWinNic(doc.AllInterfaces, [](const base::Error&) {});
    doc.HostinfoValue = {{std::string(text)}, std::string(text)};
    doc.Version = std::string(text);

    const std::string out = document::encodeDocument(doc);
    const auto parsed = reference::ParseJson(out);
    if (!parsed || !*parsed) std::abort();
    for (std::size_t i = 0; i < out.size();) {
        const unsigned char c = static_cast<unsigned char>(out[i]);
        if (c < 0x20 && c != '\n') std::abort();
        const std::size_t n = base::utf8::SequenceLength(out, i);
        if (n == 0) std::abort();
        i += n;
    }
    if (out.find('\r') != std::string::npos || out.ends_with('\n')) std::abort();
    if (!out.ends_with("\"version\": " + reference::JsonString(text) + "\n}")) std::abort();
    auto again = hostinfo::decodeAdapterList(document::encodeAdapterList(doc.AllInterfaces));
    if (!again || *again != doc.AllInterfaces) std::abort();
    return 0;
}
