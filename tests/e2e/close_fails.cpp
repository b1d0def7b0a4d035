// Preloaded into the command under test: closing a descriptor of a file named
// collection.txt closes it and then reports EIO, the way a deferred write
// error on a network file system surfaces. Every other close is untouched.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>

#include "is_output_file.h"

extern "C" int close(int fd) {
    using Close = int (*)(int);
    static const Close realClose = reinterpret_cast<Close>(dlsym(RTLD_NEXT, "close"));
    const bool output = isOutputFile(fd);
    const int result = realClose(fd);
    if (output && result == 0) {
        errno = EIO;
        return -1;
    }
    return result;
}
