#pragma once

// The data folder, as collection-task holds it during a run, and as the
// package prepares it before its ACL is set.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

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

// Opens `path` as itself, never what a link there leads to, and holds it.
// Failure: "<path>: " and "is a symbolic link or junction", "is not a
// folder", or the system's message (a folder that is not there).
std::expected<HeldFolder, base::Error> HoldFolder(std::string_view path);

// What PrepareDataFolder found and did, for the installer's log.
struct Prepared {
    std::string done;                   // one sentence per step, blank-separated
    std::optional<base::Error> failed;  // why the install must not go on
};

// Readies the data folder before the package sets its owner and ACL, as
// SYSTEM: whatever stands at `folder` that is not a plain folder (a link or
// junction, a file) is removed as itself, never followed, and the folder is
// made; then whatever stands inside it as `record` (a file, a link, an empty
// folder) is removed the same way, opened as itself and deleted through that
// handle, so nothing behind a link is changed. A folder there that holds
// anything is not emptied: that fails. One held open by another program,
// which cannot be deleted now, is marked for deletion at the next restart.
Prepared PrepareDataFolder(std::string_view folder, std::string_view record);

}  // namespace platform
