#include <cerrno>
#include <cstring>

#include "hostinfo/ascii.h"
#include "platform/system_message.h"

namespace hostinfo {

std::string systemMessage(int errorNumber) {
    std::string text = std::strerror(errorNumber);
    if (!text.empty()) text[0] = lowerAscii(text[0]);
    return text;
}

std::string outOfMemoryMessage() { return systemMessage(ENOMEM); }

}  // namespace hostinfo
