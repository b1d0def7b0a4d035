#pragma once

// The data folder: as the package makes it, with its security from its
// first moment; as collection-task holds and checks it at every run; the
// record inside it, read as checked; the run's own temporary folder; and the
// folders along a drive-path share, held while the copy is made. Windows
// only (collection-task). What makes a folder or a record the package's,
// and where what is not goes, are the caller's rules (DataFolderRules):
// this is how they are applied to what stands on the disk.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"

namespace platform {

// A folder held open: while it is, nobody can delete, rename or replace it
// (it is not shared for deletion), so its path names this folder and no
// other. Closed when the value goes.
class HeldFolder {
public:
    HeldFolder() = default;
    explicit HeldFolder(std::intptr_t handle) : handle_(handle) {}
    HeldFolder(HeldFolder&& other) noexcept : handle_(std::exchange(other.handle_, kClosed)) {}
    HeldFolder& operator=(HeldFolder&&) = delete;
    ~HeldFolder();

private:
    static constexpr std::intptr_t kClosed = -1;
    std::intptr_t handle_ = kClosed;
};

// The caller's rules: each refusal is why what stands there is not to be
// trusted, or nothing when it is, and reads after its path and ": ".
struct DataFolderRules {
    // The owner and ACL, as SDDL, a folder is made with.
    std::string_view security;
    // Of a folder's owner and DACL, as SDDL.
    std::function<std::optional<std::string>(std::string_view sddl)> folderRefusal;
    // Of a record's owner, as SDDL.
    std::function<std::optional<std::string>(std::string_view sddl)> ownerRefusal;
    // Where what stands at `path` is moved aside to, from 32 random hex
    // digits: a name nobody can have chosen.
    std::function<std::string(std::string_view path, std::string_view hex)> movedAsideName;
};

// Opens `path` as itself, never what a link there leads to, holds it, and
// checks through that handle that it is the folder the package made
// (`rules.folderRefusal`). Failure: "<path>: " and "is a symbolic link
// or junction", "is not a folder", the refusal, or the system's message (a
// folder that is not there).
std::expected<HeldFolder, base::Error> HoldDataFolder(std::string_view path, const DataFolderRules& rules);

// Whether `path`, the record in a held data folder, may be trusted: nothing
// there, or a plain file of one name whose owner `rules.ownerRefusal`
// takes, each looked at through one handle opened as itself. Failure:
// "<path>: " and "is a symbolic link or junction", "is not a regular file",
// "is a hard link (the file has <n> names)", the owner's refusal or the
// system's message.
std::optional<base::Error> CheckRecord(std::string_view path, const DataFolderRules& rules);

// The record's bytes, read once through one handle opened as itself and
// shared for reading only (nobody may write or replace it meanwhile, and a
// file someone holds open for writing is refused), checked as CheckRecord
// checks it, at most `limit` bytes. Failure: as CheckRecord's, or "larger
// than <limit> bytes".
std::expected<std::string, base::Error> ReadRecord(std::string_view path, std::size_t limit,
                                                   const DataFolderRules& rules);

// What PrepareDataFolder found and did, for the installer's log.
struct Prepared {
    std::string done;                   // one sentence per step, blank-separated
    std::optional<base::Error> failed;  // why the install must not go on
};

// Makes `folder` the package's, as SYSTEM, at every install, upgrade and
// repair. A folder there is kept only when it is the package's (not a
// reparse point, and its security as HoldDataFolder checks it); whatever
// else stands there (a folder, empty or not, held open or not; a file; a
// link or junction) is moved aside as itself, to `rules.movedAsideName`, and
// the folder is made with `rules.security`, so that it never has an
// inherited ACL. In a kept folder, `record` is kept when CheckRecord takes
// it and moved aside the same way otherwise. Nothing is deleted and nothing
// behind a link is changed; what cannot be moved (held open by a program
// that does not share its deletion, a link Wine follows) fails, saying what
// stood there and why.
Prepared PrepareDataFolder(std::string_view folder, std::string_view record, const DataFolderRules& rules);

// The run's temporary folder, `path` inside the held data folder: made anew
// with `security` (SDDL), after what a stopped run left there is removed.
std::optional<base::Error> MakeTempFolder(std::string_view path, std::string_view security);

// Removes the temporary folder and all it holds, each entry opened and
// deleted as itself: a link inside goes as the link, never what it leads
// to. Nothing there is no failure.
std::optional<base::Error> RemoveTempFolder(std::string_view path);

// Every one of `folders` (those along a share given as a drive path),
// opened as itself and held while the copy is made, so that none is a link
// or junction and none can be replaced by one meanwhile. Failure: "<folder>: " and "is a symbolic link or junction" or
// "is not a folder", or "open <folder>: <system message>" (a folder that is not there).
std::expected<std::vector<HeldFolder>, base::Error> HoldFolders(const std::vector<std::string>& folders);

}  // namespace platform
