// Preloaded into the command under test: the first open of a file named
// collection.txt, the first ftruncate of it and the first write to it each
// fail with EINTR, as when a signal arrives during the call; the next call
// goes through. Every other call is untouched.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <string_view>

#include "is_output_file.h"

namespace {

// Whether this call is the first of its kind: then it is interrupted.
bool firstOf(bool& seen) {
    if (seen) return false;
    seen = true;
    errno = EINTR;
    return true;
}

bool openSeen = false;
bool truncateSeen = false;
bool writeSeen = false;

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
    using Open = int (*)(const char*, int, ...);
    static const Open realOpen = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "open"));
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    const std::string_view name(path);
    if ((name == "collection.txt" || name.ends_with("/collection.txt")) && firstOf(openSeen)) return -1;
    return realOpen(path, flags, mode);
}

extern "C" int ftruncate(int fd, off_t length) {
    using Truncate = int (*)(int, off_t);
    static const Truncate realTruncate = reinterpret_cast<Truncate>(dlsym(RTLD_NEXT, "ftruncate"));
    if (isOutputFile(fd) && firstOf(truncateSeen)) return -1;
    return realTruncate(fd, length);
}

extern "C" ssize_t write(int fd, const void* data, size_t size) {
    using Write = ssize_t (*)(int, const void*, size_t);
    static const Write realWrite = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "write"));
    if (isOutputFile(fd) && firstOf(writeSeen)) return -1;
    return realWrite(fd, data, size);
}
