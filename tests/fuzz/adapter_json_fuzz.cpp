// Any bytes as the adapter query's output. The decoder, which checks syntax as
// it goes, must fail exactly where the plain syntax check fails, with the same
// text; a successful decode must give valid UTF-8 in every field; and the list
// written back as JSON must decode to the same list. The same bytes as the
// content of one Name value must decode as the byte-at-a-time reference
// decodes them, or fail where it refuses them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/json_scan.h"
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
        if (!list || !*list || (*list)->size() != 1 || (**list)[0].Name != *want) std::abort();
    } else if (content.find('"') == std::string_view::npos && list) {
        std::abort();  // refused by the reference for what it holds, not for a quote that ends it early
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    checkAsStringContent(input);
    auto list = hostinfo::decodeAdapterList(input);
    if (auto syntax = base::json::Check(input)) {
        if (list || list.error().text != syntax->text) std::abort();
        return 0;
    }
    if (!list) {
        if (list.error().text.rfind("cannot unmarshal ", 0) != 0) std::abort();
        return 0;
    }
    if (*list) {
        for (const hostinfo::WinNic& nic : **list) {
            for (const std::string* field : {&nic.Name, &nic.Description, &nic.PnPDeviceID, &nic.MacAddress}) {
                if (!validUtf8(*field)) std::abort();
            }
        }
    }
    const std::string encoded = collection::encodeAdapterList(*list);
    auto again = hostinfo::decodeAdapterList(encoded);
    if (!again || *again != *list) std::abort();
    return 0;
}
