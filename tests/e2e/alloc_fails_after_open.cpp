// Preloaded into the command under test: once a file named collection.txt has
// been opened, every allocation fails, as if memory had run out just then.
// Whatever the command needs for writing the file must be in hand before it
// opens (and so truncates) it.
#include <dlfcn.h>
#include <fcntl.h>

#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace {

bool failing = false;

// dlsym may allocate while the real functions are being looked up; those few
// allocations come from here and are never given back.
alignas(std::max_align_t) char bootstrap[1 << 16];
std::size_t bootstrapUsed = 0;
bool resolving = false;

void* fromBootstrap(std::size_t n) {
    n = (n + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
    if (bootstrapUsed + n > sizeof bootstrap) return nullptr;
    void* p = bootstrap + bootstrapUsed;
    bootstrapUsed += n;
    return p;
}

bool isBootstrap(void* p) { return p >= bootstrap && p < bootstrap + sizeof bootstrap; }

template <typename F>
F real(const char* name) {
    resolving = true;
    F f = reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
    resolving = false;
    return f;
}

bool outOfMemory() {
    if (!failing) return false;
    errno = ENOMEM;
    return true;
}

int opened(int fd, const char* path) {
    if (fd >= 0 && std::string_view(path).ends_with("collection.txt")) failing = true;
    return fd;
}

// Every open goes through the real openat, relative to `dir` (AT_FDCWD for
// open), and is watched for collection.txt.
int openAndWatch(int dir, const char* path, int flags, mode_t mode) {
    static auto realOpenat = real<int (*)(int, const char*, int, ...)>("openat");
    return opened(realOpenat(dir, path, flags, mode), path);
}

mode_t modeOf(int flags, va_list args) { return (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(args, mode_t) : 0; }

}  // namespace

extern "C" {

void* malloc(std::size_t n) {
    if (resolving) return fromBootstrap(n);
    static auto realMalloc = real<void* (*)(std::size_t)>("malloc");
    return outOfMemory() ? nullptr : realMalloc(n);
}

void* calloc(std::size_t count, std::size_t n) {
    if (resolving) {
        void* p = fromBootstrap(count * n);
        if (p != nullptr) std::memset(p, 0, count * n);
        return p;
    }
    static auto realCalloc = real<void* (*)(std::size_t, std::size_t)>("calloc");
    return outOfMemory() ? nullptr : realCalloc(count, n);
}

void* realloc(void* p, std::size_t n) {
    static auto realRealloc = real<void* (*)(void*, std::size_t)>("realloc");
    if (isBootstrap(p)) {
        void* moved = malloc(n);
        if (moved != nullptr) std::memcpy(moved, p, n);
        return moved;
    }
    return outOfMemory() ? nullptr : realRealloc(p, n);
}

void free(void* p) {
    if (isBootstrap(p)) return;
    static auto realFree = real<void (*)(void*)>("free");
    realFree(p);
}

void* aligned_alloc(std::size_t alignment, std::size_t n) {
    static auto realAlignedAlloc = real<void* (*)(std::size_t, std::size_t)>("aligned_alloc");
    return outOfMemory() ? nullptr : realAlignedAlloc(alignment, n);
}

int posix_memalign(void** out, std::size_t alignment, std::size_t n) {
    static auto realPosixMemalign = real<int (*)(void**, std::size_t, std::size_t)>("posix_memalign");
    return failing ? ENOMEM : realPosixMemalign(out, alignment, n);
}

int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    return openAndWatch(AT_FDCWD, path, flags, mode);
}

// On 64-bit Linux open64 is open.
int open64(const char* path, int flags, ...) __attribute__((alias("open")));

int openat(int dir, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    return openAndWatch(dir, path, flags, mode);
}

}  // extern "C"
