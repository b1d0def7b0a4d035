// Preloaded into the command under test: closing a descriptor of a file named
// collection.txt closes it and then reports EIO, the way a deferred write
// error on a network file system surfaces. Every other close is untouched.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <string_view>

extern "C" int close(int fd) {
    using Close = int (*)(int);
    static const Close realClose = reinterpret_cast<Close>(dlsym(RTLD_NEXT, "close"));
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX];
    const ssize_t n = readlink(link, target, sizeof target);
    const bool output = n > 0 && std::string_view(target, static_cast<std::size_t>(n)).ends_with("/collection.txt");
    const int result = realClose(fd);
    if (output && result == 0) {
        errno = EIO;
        return -1;
    }
    return result;
}
