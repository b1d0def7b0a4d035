// OwnFileTableForThisThread (own_file_table.h) where the system has no call
// for it: the table stays shared.
#include "platform/posix/own_file_table.h"

namespace platform {

void OwnFileTableForThisThread() {}

}  // namespace platform
