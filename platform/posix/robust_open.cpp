// robustOpen (platform/posix/robust_open.h).
#include "platform/posix/robust_open.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

int robustOpen(const char* path, int flags, mode_t mode) {
    int fd = -1;
    do {
        fd = ::open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 || fd > 2) return fd;
    const int moved = ::fcntl(fd, (flags & O_CLOEXEC) != 0 ? F_DUPFD_CLOEXEC : F_DUPFD, 3);
    const int error = errno;
    ::close(fd);
    // The lowest free descriptor, the one just closed or one below it: the
    // next open of this kind finds it taken. Kept open until the run ends.
    (void)::open("/dev/null", O_RDWR | O_NOCTTY);
    if (moved < 0) errno = error;
    return moved;
}

}  // namespace platform
