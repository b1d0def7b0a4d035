// File owners (platform/file_owner.h) for POSIX systems: a share mounted
// here shows the mount's owner, not the Windows account that wrote a file,
// so none is given.
#include "platform/file_owner.h"

namespace platform {

std::optional<std::string> FileOwner(const std::string& /*folder*/, const std::string& /*name*/) {
    return std::nullopt;
}

}  // namespace platform
