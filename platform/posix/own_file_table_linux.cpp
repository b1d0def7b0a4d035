// OwnFileTableForThisThread (own_file_table.h) for Linux: unshare(2) with
// CLONE_FILES, which copies the table for the calling thread alone.
#include <sched.h>

#include "platform/posix/own_file_table.h"

namespace platform {

void OwnFileTableForThisThread() {
    // A failure (no memory for the copy) leaves the table shared, which is
    // only slower.
    static thread_local const bool own = unshare(CLONE_FILES) == 0;
    (void)own;
}

}  // namespace platform
