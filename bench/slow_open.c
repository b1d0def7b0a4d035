/* An interposer (LD_PRELOAD) that makes each open of a file whose name ends
 * in ".txt" take 1 ms more, as an open over a network share does: what one
 * reader pays for every file, and threads pay side by side. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <string.h>
#include <time.h>

static void slow(const char *path) {
    size_t n = strlen(path);
    if (n >= 4 && strcmp(path + n - 4, ".txt") == 0) {
        struct timespec ms = {0, 1000000};
        while (nanosleep(&ms, &ms) != 0) {
        }
    }
}

#define WRAP(name, ...)                                                      \
    int name(__VA_ARGS__) {                                                  \
        static int (*real)(const char *, int, ...);                          \
        if (!real) real = (int (*)(const char *, int, ...))dlsym(RTLD_NEXT, #name); \
        mode_t mode = 0;                                                     \
        va_list ap;                                                          \
        va_start(ap, flags);                                                 \
        if (flags & (O_CREAT | O_TMPFILE)) mode = (mode_t)va_arg(ap, int);   \
        va_end(ap);                                                          \
        slow(path);                                                          \
        return real(path, flags, mode);                                      \
    }
WRAP(open, const char *path, int flags, ...)
WRAP(open64, const char *path, int flags, ...)

#define WRAP_AT(name)                                                        \
    int name(int dir, const char *path, int flags, ...) {                    \
        static int (*real)(int, const char *, int, ...);                     \
        if (!real) real = (int (*)(int, const char *, int, ...))dlsym(RTLD_NEXT, #name); \
        mode_t mode = 0;                                                     \
        va_list ap;                                                          \
        va_start(ap, flags);                                                 \
        if (flags & (O_CREAT | O_TMPFILE)) mode = (mode_t)va_arg(ap, int);   \
        va_end(ap);                                                          \
        slow(path);                                                          \
        return real(dir, path, flags, mode);                                 \
    }
WRAP_AT(openat)
WRAP_AT(openat64)
