// Any text as a MAC address. An accepted address, written canonically, must
// parse back to the same octets; a refused one must say so in the fixed form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "hostinfo/mac.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    auto octets = hostinfo::ParseMac(input);
    if (!octets) {
        const std::string want = input.empty() ? "invalid MAC address" : "address " + input + ": invalid MAC address";
        if (octets.error().text != want) std::abort();
        return 0;
    }
    if (octets->size() != 6 && octets->size() != 8 && octets->size() != 20) std::abort();
    auto again = hostinfo::ParseMac(hostinfo::CanonicalMac(*octets));
    if (!again || *again != *octets) std::abort();
    return 0;
}
