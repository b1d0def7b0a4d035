// Preloaded into Wine as it runs the command under test: forcing a file named
// collection.txt out to disk (fsync or fdatasync, which Wine's
// FlushFileBuffers comes down to) fails with EIO, the way a deferred write
// error on a network share or a failing disk surfaces. Every other file is
// untouched.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>

#include "is_output_file.h"

namespace {

using Sync = int (*)(int);

int syncOrFail(int fd, const char* name) {
    if (isOutputFile(fd)) {
        errno = EIO;
        return -1;
    }
    return reinterpret_cast<Sync>(dlsym(RTLD_NEXT, name))(fd);
}

}  // namespace

extern "C" int fsync(int fd) { return syncOrFail(fd, "fsync"); }
extern "C" int fdatasync(int fd) { return syncOrFail(fd, "fdatasync"); }
