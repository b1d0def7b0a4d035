// LoadLibrariesFromSystemOnly (platform/startup.h) for Windows.
#include <windows.h>

#include "platform/startup.h"

namespace platform {

void LoadLibrariesFromSystemOnly() {
    // Windows 8 and later have it; a failure leaves the default search order,
    // which is no reason not to run.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

}  // namespace platform
