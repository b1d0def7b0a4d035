#pragma once

// open(2) as the POSIX implementations use it.

#include <sys/types.h>

namespace platform {

// open(2), repeated when a signal interrupts it, that never hands out
// descriptors 0 to 2: a process started with standard output closed would
// otherwise get a file it writes as descriptor 1, and its messages would go
// into that file. Such a descriptor is moved above 2, and the slot it had is
// filled with the null device for the rest of the run. -1 with errno on
// failure.
int robustOpen(const char* path, int flags, mode_t mode = 0);

}  // namespace platform
