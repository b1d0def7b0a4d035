#pragma once

// For the interposers: whether a descriptor is open on a file named
// collection.txt.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string_view>

inline bool isOutputFile(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX];
    const ssize_t n = readlink(link, target, sizeof target);
    return n > 0 && std::string_view(target, static_cast<std::size_t>(n)).ends_with("/collection.txt");
}
