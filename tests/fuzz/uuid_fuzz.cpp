// Any text as a UUID. An accepted UUID, written canonically, must parse back
// to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "hostinfo/uuid.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    auto uuid = hostinfo::parseUuid(input);
    if (!uuid) return 0;
    const std::string canonical = hostinfo::canonicalUuid(*uuid);
    auto again = hostinfo::parseUuid(canonical);
    if (canonical.size() != 36 || !again || *again != *uuid) std::abort();
    return 0;
}
