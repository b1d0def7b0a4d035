// LoadLibrariesFromSystemOnly (platform/startup.h) for POSIX systems: nothing to do.
#include "platform/startup.h"

namespace platform {

void LoadLibrariesFromSystemOnly() {}

}  // namespace platform
