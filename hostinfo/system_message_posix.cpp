#include <cstring>

#include "hostinfo/system_message.h"

namespace hostinfo {

std::string systemMessage(int errorNumber) {
    std::string text = std::strerror(errorNumber);
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

}  // namespace hostinfo
