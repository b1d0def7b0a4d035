#include "hostinfo/process.h"

#include "hostinfo/hex.h"

namespace hostinfo {

std::string exitStatusText(std::uint32_t status) {
    if (status < 0x10000) return "exit status " + std::to_string(status);
    std::string hex;
    for (int shift = 24; shift >= 0; shift -= 8) appendHexByte(hex, static_cast<std::uint8_t>(status >> shift));
    return "exit status 0x" + hex.substr(hex.find_first_not_of('0'));
}

}  // namespace hostinfo
