// The data folder made, held and checked (platform/data_folder.h) for Windows.
#include "platform/data_folder.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/host.h"
#include "platform/system_message.h"
#include "platform/windows/handle.h"
#include "platform/windows/owner.h"
#include "platform/windows/read_through.h"
#include "platform/windows/wide.h"

namespace platform {

namespace {

std::string systemText(DWORD error) { return SystemMessage(static_cast<int>(error)); }

// What stands at a path, opened as itself: a link or junction is never
// followed (FILE_FLAG_OPEN_REPARSE_POINT), a folder can be opened at all
// (FILE_FLAG_BACKUP_SEMANTICS).
struct Opened {
    WindowsHandle handle;
    DWORD attributes = 0;
    DWORD links = 1;
    std::uint64_t size = 0;
    DWORD error = ERROR_SUCCESS;  // the open's or the look's
    bool followed = false;        // a link stands there, and the open went through it

    bool link() const { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }
    bool folder() const { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
    const char* what() const { return link() ? "link" : folder() ? "folder" : "file"; }
};

Opened openAsItself(const std::wstring& path, DWORD access, DWORD share, DWORD flags = 0) {
    Opened o;
    o.handle.h = CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT | flags, nullptr);
    if (!o.handle.valid()) {
        o.error = GetLastError();
        return o;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(o.handle.h, &info)) {
        o.error = GetLastError();
        o.handle.reset();
        return o;
    }
    o.attributes = info.dwFileAttributes;
    o.links = info.nNumberOfLinks;
    o.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    // What stands at the path, as the folder lists it. A link there that the
    // handle does not show was followed after all (Wine does), and the
    // handle holds what the link leads to: it must not be touched.
    const DWORD there = GetFileAttributesW(path.c_str());
    if (there != INVALID_FILE_ATTRIBUTES && (there & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && !o.link()) {
        o.handle.reset();
        o.followed = true;
    }
    return o;
}

bool missing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

constexpr std::string_view kFollowed = "is a link that could not be opened as itself; nothing is changed";
constexpr DWORD kLookAccess = FILE_READ_ATTRIBUTES | READ_CONTROL;
constexpr DWORD kMoveAccess = DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | READ_CONTROL;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Held: anyone may read or write, nobody may delete, rename or replace.
constexpr DWORD kShareHeld = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr int kMaxDepth = 32;

base::Error failure(std::string_view path, std::string_view why) {
    return base::Error{std::string(path) + ": " + std::string(why)};
}

// Why what `o` holds is not the package's data folder, or nothing.
std::optional<std::string> folderRefusal(const Opened& o, const DataFolderRules& rules) {
    if (o.link()) return "is a symbolic link or junction";
    if (!o.folder()) return "is not a folder";
    DWORD error = ERROR_SUCCESS;
    const auto security = SecurityTextOf(o.handle.h, error);
    if (!security) return "its security cannot be read: " + systemText(error);
    return rules.folderRefusal(*security);
}

// Why what `o` holds is not a record SYSTEM may trust, or nothing.
std::optional<std::string> recordRefusal(const Opened& o, const DataFolderRules& rules) {
    if (o.link()) return "is a symbolic link or junction";
    if (o.folder() || GetFileType(o.handle.h) != FILE_TYPE_DISK) return "is not a regular file";
    if (o.links != 1) return "is a hard link (the file has " + std::to_string(o.links) + " names)";
    DWORD error = ERROR_SUCCESS;
    const auto security = SecurityTextOf(o.handle.h, error);
    if (!security) return "its security cannot be read: " + systemText(error);
    return rules.ownerRefusal(*security);
}

// The folder made with the package's security, which it has from its first
// moment: there is no instant at which ProgramData's inherited ACL (Users
// may create files) applies to it.
DWORD makeFolder(const std::wstring& path, std::string_view sddl) {
    const SecurityDescriptor security(sddl);
    if (security.sd == nullptr) return GetLastError();
    SECURITY_ATTRIBUTES attributes{sizeof attributes, security.sd, FALSE};
    return CreateDirectoryW(path.c_str(), &attributes) ? ERROR_SUCCESS : GetLastError();
}

// Renames what the handle holds, itself (a link as the link), to `target`,
// which must not exist.
DWORD renameThrough(HANDLE handle, const std::string& target) {
    // The NT form: the rename takes the name as the kernel reads it.
    const std::wstring name = L"\\??\\" + toWide(target);
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = FALSE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
    std::memcpy(info->FileName, name.data(), name.size() * sizeof(wchar_t));
    if (!SetFileInformationByHandle(handle, FileRenameInfo, info, static_cast<DWORD>(buffer.size()))) {
        return GetLastError();
    }
    return ERROR_SUCCESS;
}

// Moves what `o` holds aside, under a name nobody can have chosen: the name
// it went to, or the system's error.
std::expected<std::string, DWORD> moveAside(const Opened& o, std::string_view path, const DataFolderRules& rules) {
    DWORD error = ERROR_SUCCESS;
    // Another name is drawn only when the one drawn is taken.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const auto random = RandomHex(16);
        if (!random) return std::unexpected(static_cast<DWORD>(ERROR_GEN_FAILURE));
        const std::string target = rules.movedAsideName(path, *random);
        error = renameThrough(o.handle.h, target);
        if (error == ERROR_SUCCESS) return target;
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) break;
    }
    return std::unexpected(error);
}

// Deletes what the handle holds, itself: a link goes as the link. A
// read-only file has its attribute cleared first, as Windows will not
// delete it otherwise.
DWORD deleteThrough(const Opened& o) {
    if ((o.attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        FILE_BASIC_INFO basic{};
        basic.FileAttributes = o.attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
        if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
        if (!SetFileInformationByHandle(o.handle.h, FileBasicInfo, &basic, sizeof basic)) return GetLastError();
    }
    FILE_DISPOSITION_INFO disposition{TRUE};
    if (!SetFileInformationByHandle(o.handle.h, FileDispositionInfo, &disposition, sizeof disposition)) {
        return GetLastError();
    }
    return ERROR_SUCCESS;
}

void note(Prepared& out, const std::string& sentence) {
    if (!out.done.empty()) out.done += ' ';
    out.done += sentence;
}

// What stood at `path` moved aside, or why the install must stop.
bool moveAsideNoting(Prepared& out, const Opened& there, const std::string& path, const std::string& why,
                     const DataFolderRules& rules) {
    const std::string what = std::string("a ") + there.what() + " the package did not make";
    const auto moved = moveAside(there, path, rules);
    if (!moved) {
        out.failed = failure(
            path, what + " stands there (it " + why + "), and it cannot be moved aside: " + systemText(moved.error()));
        return false;
    }
    note(out, "Moved " + what + " (it " + why + ") from " + path + " to " + *moved + ".");
    return true;
}

// What stands at a path, and whether it must go.
struct Look {
    // What must go, open to be moved, and why; none: it is kept (or nothing
    // is there, `absent`).
    struct ToMove {
        Opened opened;
        std::string why;
    };
    std::optional<ToMove> toMove;
    bool absent = false;
    std::optional<base::Error> failed;
};

// What stands at `path`, looked at first with rights no holder's sharing
// refuses (a daily run holds the data folder, and collection.exe its file,
// without sharing their deletion, and an upgrade or repair may come then),
// and opened again with the right to move it only when `refusal` says it
// must go; asked again of what is then open.
template <class Refusal>
Look lookAt(const std::string& path, Refusal refusal) {
    Look out;
    const std::wstring wide = toWide(path);
    {
        const Opened seen = openAsItself(wide, kLookAccess, kShareAll);
        if (seen.followed) {
            out.failed = failure(path, kFollowed);
            return out;
        }
        if (!seen.handle.valid()) {
            if (missing(seen.error)) {
                out.absent = true;
            } else {
                out.failed = failure(path, systemText(seen.error));
            }
            return out;
        }
        if (!refusal(seen)) return out;
    }
    Opened there = openAsItself(wide, kMoveAccess, kShareAll);
    if (there.followed) {
        out.failed = failure(path, kFollowed);
    } else if (!there.handle.valid()) {
        if (missing(there.error)) {
            out.absent = true;
        } else if (there.error == ERROR_SHARING_VIOLATION) {
            out.failed = failure(path,
                                 "is held open by another program that does not share its deletion, so it "
                                 "cannot be moved aside: " +
                                     systemText(there.error));
        } else {
            out.failed = failure(path, systemText(there.error));
        }
    } else if (auto why = refusal(there)) {
        out.toMove.emplace(Look::ToMove{std::move(there), std::move(*why)});
    }
    return out;
}

// The record inside a folder that is the package's: kept when it may be
// trusted, moved aside otherwise.
void prepareRecord(Prepared& out, const std::string& path, const DataFolderRules& rules) {
    const Look look = lookAt(path, [&](const Opened& o) { return recordRefusal(o, rules); });
    if (look.failed) {
        out.failed = look.failed;
    } else if (look.toMove) {
        moveAsideNoting(out, look.toMove->opened, path, look.toMove->why, rules);
    } else if (!look.absent) {
        note(out, "Kept " + path + ".");
    }
}

}  // namespace

HeldFolder::~HeldFolder() {
    if (handle_ != kClosed) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

std::expected<HeldFolder, base::Error> HoldDataFolder(std::string_view path, const DataFolderRules& rules) {
    Opened o = openAsItself(toWide(path), kLookAccess, kShareHeld);
    if (o.followed) return std::unexpected(failure(path, "is a symbolic link or junction"));
    if (!o.handle.valid()) return std::unexpected(failure(path, systemText(o.error)));
    if (const auto why = folderRefusal(o, rules)) return std::unexpected(failure(path, *why));
    return HeldFolder{reinterpret_cast<std::intptr_t>(std::exchange(o.handle.h, INVALID_HANDLE_VALUE))};
}

std::optional<base::Error> CheckRecord(std::string_view path, const DataFolderRules& rules) {
    const Opened o = openAsItself(toWide(path), kLookAccess, kShareAll);
    if (o.followed) return failure(path, "is a symbolic link or junction");
    if (!o.handle.valid()) {
        if (missing(o.error)) return std::nullopt;
        return failure(path, systemText(o.error));
    }
    if (const auto why = recordRefusal(o, rules)) return failure(path, *why);
    return std::nullopt;
}

std::expected<std::string, base::Error> ReadRecord(std::string_view path, std::size_t limit,
                                                   const DataFolderRules& rules) {
    // Shared for reading only: an open fails while anyone holds it for
    // writing or deletion, and nobody may open it so while it is read.
    const Opened o = openAsItself(toWide(path), GENERIC_READ, FILE_SHARE_READ, FILE_FLAG_SEQUENTIAL_SCAN);
    if (o.followed) return std::unexpected(failure(path, "is a symbolic link or junction"));
    if (!o.handle.valid()) return std::unexpected(failure(path, systemText(o.error)));
    if (const auto why = recordRefusal(o, rules)) return std::unexpected(failure(path, *why));
    std::string bytes;
    if (auto err = ReadThrough(o.handle.h, o.size, limit, bytes)) return std::unexpected(failure(path, err->text));
    return bytes;
}

Prepared PrepareDataFolder(std::string_view folder, std::string_view record, const DataFolderRules& rules) {
    Prepared out;
    const std::string path(folder);
    const std::wstring wide = toWide(path);
    // Three tries: a user may make a folder of that name again between the
    // move and the making (Users may create folders in ProgramData).
    for (int attempt = 0; attempt < 3; ++attempt) {
        {
            const Look look = lookAt(path, [&](const Opened& o) { return folderRefusal(o, rules); });
            if (look.failed) {
                out.failed = look.failed;
                return out;
            }
            if (!look.absent && !look.toMove) {
                note(out, "Kept the folder " + path + ", the package's.");
                prepareRecord(out, path + "\\" + std::string(record), rules);
                return out;
            }
            if (look.toMove && !moveAsideNoting(out, look.toMove->opened, path, look.toMove->why, rules)) return out;
        }  // closed before the folder is made in its place
        const DWORD made = makeFolder(wide, rules.security);
        if (made == ERROR_SUCCESS) {
            note(out, "Made the folder " + path + ".");
            return out;
        }
        if (made != ERROR_ALREADY_EXISTS) {
            out.failed = base::Error{"create " + path + ": " + systemText(made)};
            return out;
        }
    }
    out.failed = failure(path, "something was made there again each time it was moved aside");
    return out;
}

namespace {

constexpr DWORD kClearAccess = kMoveAccess | FILE_LIST_DIRECTORY;

// The names in the folder `o` holds, listed through that handle, so that
// the folder listed is the one opened as itself.
std::optional<DWORD> listThrough(const Opened& o, std::vector<std::wstring>& names) {
    alignas(8) unsigned char buffer[16 * 1024];
    FILE_INFO_BY_HANDLE_CLASS what = FileIdBothDirectoryRestartInfo;
    for (;;) {
        if (!GetFileInformationByHandleEx(o.handle.h, what, buffer, sizeof buffer)) {
            const DWORD error = GetLastError();
            if (error == ERROR_NO_MORE_FILES) return std::nullopt;
            return error;
        }
        what = FileIdBothDirectoryInfo;
        for (std::size_t at = 0;;) {
            const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer + at);
            const std::wstring_view name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
            if (name != L"." && name != L"..") names.emplace_back(name);
            if (entry->NextEntryOffset == 0) break;
            at += entry->NextEntryOffset;
        }
    }
}

// Removes everything inside the folder `o` holds, each entry opened and
// deleted as itself.
// Recursive, bounded by kMaxDepth.
std::optional<base::Error> clear(const Opened& o, const std::string& folder, int depth) {  // NOLINT(misc-no-recursion)
    if (depth > kMaxDepth) return failure(folder, "holds folders more than 32 deep");
    std::vector<std::wstring> names;
    if (const auto error = listThrough(o, names)) return failure(folder, systemText(*error));
    for (const std::wstring& name : names) {
        const std::string path = folder + "\\" + fromWideExact(name);
        const Opened entry = openAsItself(toWide(folder) + L"\\" + name, kClearAccess, kShareAll);
        if (entry.followed) return failure(path, kFollowed);
        if (!entry.handle.valid()) {
            if (missing(entry.error)) continue;
            return failure(path, systemText(entry.error));
        }
        if (entry.folder() && !entry.link()) {
            if (auto err = clear(entry, path, depth + 1)) return err;
        }
        if (const DWORD err = deleteThrough(entry); err != ERROR_SUCCESS) return failure(path, systemText(err));
    }
    return std::nullopt;
}

}  // namespace

std::optional<base::Error> RemoveTempFolder(std::string_view path) {
    const std::string folder(path);
    const Opened o = openAsItself(toWide(folder), kClearAccess, kShareAll);
    if (o.followed) return failure(folder, kFollowed);
    if (!o.handle.valid()) {
        if (missing(o.error)) return std::nullopt;
        return failure(folder, systemText(o.error));
    }
    if (o.folder() && !o.link()) {
        if (auto err = clear(o, folder, 0)) return err;
    }
    if (const DWORD err = deleteThrough(o); err != ERROR_SUCCESS) return failure(folder, systemText(err));
    return std::nullopt;
}

std::optional<base::Error> MakeTempFolder(std::string_view path, std::string_view security) {
    if (auto err = RemoveTempFolder(path)) return err;
    if (const DWORD err = makeFolder(toWide(path), security); err != ERROR_SUCCESS) {
        return base::Error{"create " + std::string(path) + ": " + systemText(err)};
    }
    return std::nullopt;
}

std::expected<std::vector<HeldFolder>, base::Error> HoldFolders(const std::vector<std::string>& folders) {
    std::vector<HeldFolder> held;
    for (const std::string& folder : folders) {
        Opened o = openAsItself(toWide(folder), FILE_READ_ATTRIBUTES, kShareHeld);
        if (o.followed || (o.handle.valid() && o.link())) {
            return std::unexpected(failure(folder, "is a symbolic link or junction"));
        }
        if (!o.handle.valid()) return std::unexpected(base::Error{"open " + folder + ": " + systemText(o.error)});
        if (!o.folder()) return std::unexpected(failure(folder, "is not a folder"));
        held.emplace_back(reinterpret_cast<std::intptr_t>(std::exchange(o.handle.h, INVALID_HANDLE_VALUE)));
    }
    return held;
}

}  // namespace platform
