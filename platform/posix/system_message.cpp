// System error texts (platform/system_message.h) for POSIX systems.
#include <cerrno>
#include <cstring>

#include "base/ascii.h"
#include "platform/system_message.h"

namespace platform {

std::string SystemMessage(int errorNumber) {
    std::string text = std::strerror(errorNumber);
    if (!text.empty()) text[0] = base::LowerAscii(text[0]);
    return text;
}

std::string OutOfMemoryMessage() { return SystemMessage(ENOMEM); }

}  // namespace platform
