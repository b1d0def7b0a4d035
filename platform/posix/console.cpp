// PrintMessage (platform/console.h) for POSIX systems.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/console.h"

namespace platform {

void PrintMessage(std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

bool StandardOutputIsOpen() { return ::fcntl(STDOUT_FILENO, F_GETFD) != -1; }

}  // namespace platform
