#pragma once

// What collection-task takes as the data folder the package made, and the
// names it gives what it moves out of the way, apart from the system calls
// so that every build tests them. It runs as SYSTEM: what a user of the host
// made before the package came (a folder, a file, a link, a handle kept
// open to one of them) must never become the folder it trusts.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace task {

// The data folder's owner and access, in SDDL by well-known SIDs (the same
// on every language of Windows), given to CreateDirectoryW so that the
// folder has them from its first moment: owned by Administrators; SYSTEM and
// Administrators full control, inherited by what is made inside; Owner
// Rights read control only, so that an owner's implicit right to change the
// ACL goes too; nothing inherited from ProgramData (P).
inline constexpr std::string_view kDataFolderSecurity = "O:BAG:SYD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;RC;;;OW)";

// Why a folder whose owner and DACL read `sddl` (as
// ConvertSecurityDescriptorToStringSecurityDescriptorW writes them) is not
// the one the package made, or nothing: its owner SYSTEM or Administrators,
// its DACL protected and holding exactly the three entries of
// kDataFolderSecurity, in any order, none inherited. The reason reads after
// the folder's path and ": ".
std::optional<std::string> DataFolderSecurityRefusal(std::string_view sddl);

// Why a file whose owner reads `sddl` is not one SYSTEM may trust, or
// nothing: its owner must be SYSTEM or Administrators, the only accounts
// that may write in the data folder. The reason reads after the path and
// ": ".
std::optional<std::string> OwnerRefusal(std::string_view sddl);

// Where `path` is moved aside to: "collection.<hex>.moved" in the folder
// that holds it (`hex`, 128 random bits, so that nobody can have chosen
// the name).
std::string MovedAsideName(std::string_view path, std::string_view hex);

// The folders along a share given as a drive path X:\a\b, each opened as
// itself before the copy ("X:\a", "X:\a\b"); none for a UNC path, whose
// server resolves its own links. `share` is one ShareRefusal takes.
std::vector<std::string> ShareFoldersAlong(std::string_view share);

}  // namespace task
