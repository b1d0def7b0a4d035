#include "platform/startup.h"

namespace platform {

void LoadLibrariesFromSystemOnly() {}

}  // namespace platform
