#pragma once

// Who owns a file of a folder: on Windows, the account that created it
// (whoever creates a name on a share first owns it).

#include <optional>
#include <string>

namespace platform {

// The owner of `folder`/`name` (a name ListFolder gave), as DOMAIN\NAME, or
// the owner's SID as text (S-1-5-...) where no account name is known for it.
// Nothing where owners cannot be read: on POSIX, where a share's owners are
// not the accounts that wrote it; on Windows, a file system that keeps none
// or a file whose owner may not be read.
std::optional<std::string> FileOwner(const std::string& folder, const std::string& name);

}  // namespace platform
