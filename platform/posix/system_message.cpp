// System error texts (platform/system_message.h) for POSIX systems.
#include <cerrno>
#include <cstring>

#include "base/ascii.h"
#include "platform/system_message.h"

namespace platform {

namespace {

// strerror_r comes in two forms: GNU's returns the text, POSIX's fills the
// buffer and returns 0. Either way the text is this thread's own, so the
// report's threads may ask at once.
[[maybe_unused]] const char* messageOf(int result, const char* buffer) {
    return result == 0 ? buffer : "unknown error";
}
[[maybe_unused]] const char* messageOf(const char* result, const char* /*buffer*/) { return result; }

}  // namespace

std::string SystemMessage(int errorNumber) {
    char buffer[256] = {};
    std::string text = messageOf(strerror_r(errorNumber, buffer, sizeof buffer), buffer);
    if (!text.empty()) text[0] = base::LowerAscii(text[0]);
    return text;
}

std::string OutOfMemoryMessage() { return SystemMessage(ENOMEM); }

}  // namespace platform
