// Any bytes as the adapter query's output. The decoder must give what the
// reference (a parser with a grammar of its own, and the decoding rules
// applied to its value) gives: the same list, or the same error text. A
// successful decode must give valid UTF-8 in every field, and the list
// written back as JSON must decode to the same list. The same bytes as the
// content of one Name value must decode as the reference decodes them, or
// fail where it refuses them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/utf8.h"
#include "document_text.h"
#include "hostinfo/adapter_json.h"
#include "json_reference.h"

namespace {

bool validUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = base::utf8::SequenceLength(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// `content` between the quotes of a Name value, against the reference.
void checkAsStringContent(std::string_view content) {
    const auto want = reference::DecodeStringContent(content);
    const auto list = hostinfo::decodeAdapterList("{\"Name\":\"" + std::string(content) + "\"}");
    if (want) {
        if (!list || !*list || (*list)->size() != 1 || (**list)[0].Name() != *want) std::abort();
    } else if (content.find('"') == std::string_view::npos && list) {
        std::abort();  // refused by the reference for what it holds, not for a quote that ends it early
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    checkAsStringContent(input);
    auto list = hostinfo::decodeAdapterList(input);
    if (const auto want = reference::DecodeAdapterList(input)) {
        if (list.has_value() != want->has_value()) std::abort();
        if (!list) {
            if (list.error().text != want->error()) std::abort();
        } else if (*list != **want) {
            std::abort();
        }
    }
    if (!list) return 0;
    if (*list) {
        for (const hostinfo::WinNic& nic : **list) {
            for (const std::string_view field : {nic.Name(), nic.Description(), nic.PnPDeviceID(), nic.MacAddress()}) {
                if (!validUtf8(field)) std::abort();
            }
        }
    }
    const std::string encoded = document::encodeAdapterList(*list);
    auto again = hostinfo::decodeAdapterList(encoded);
    if (!again || *again != *list) std::abort();
    return 0;
}
