// The data folder held and prepared (platform/held_folder.h) for Windows.
#include "platform/held_folder.h"

#include <windows.h>

#include "platform/system_message.h"
#include "platform/windows/handle.h"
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
    DWORD error = ERROR_SUCCESS;  // the open's or the look's
    bool followed = false;        // a link stands there, and the open went through it

    bool link() const { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }
    bool folder() const { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
};

Opened openAsItself(const std::wstring& path, DWORD access, DWORD share) {
    Opened o;
    o.handle.h = CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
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

constexpr std::string_view kFollowed = "is a link that could not be opened as itself; nothing is changed";

constexpr DWORD kDeleteAccess = DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

void note(Prepared& out, const std::string& sentence) {
    if (!out.done.empty()) out.done += ' ';
    out.done += sentence;
}

// Step one: a plain folder at `folder`, whatever stood there.
bool prepareFolder(Prepared& out, const std::string& folder) {
    const std::wstring path = toWide(folder);
    {
        const Opened there = openAsItself(path, kDeleteAccess, kShareAll);
        if (there.handle.valid() && there.folder() && !there.link()) return true;
        if (there.handle.valid()) {
            if (const DWORD err = deleteThrough(there); err != ERROR_SUCCESS) {
                out.failed = base::Error{"remove " + folder + ": " + systemText(err)};
                return false;
            }
            note(out,
                 std::string("Removed the ") + (there.link() ? "link" : "file") + " that stood as " + folder + ".");
        } else if (there.followed) {
            out.failed = base::Error{folder + ": " + std::string(kFollowed)};
            return false;
        } else if (!missing(there.error)) {
            out.failed = base::Error{folder + ": " + systemText(there.error)};
            return false;
        }
    }  // closed: a deletion takes effect now
    if (!CreateDirectoryW(path.c_str(), nullptr)) {
        out.failed = base::Error{"create " + folder + ": " + systemText(GetLastError())};
        return false;
    }
    note(out, "Made the folder " + folder + ".");
    return true;
}

// Step two: nothing at `folder`\`record`.
void prepareRecord(Prepared& out, const std::string& path) {
    const std::wstring wide = toWide(path);
    const Opened there = openAsItself(wide, kDeleteAccess, kShareAll);
    if (!there.handle.valid()) {
        if (there.followed) {
            out.failed = base::Error{path + ": " + std::string(kFollowed)};
            return;
        }
        if (missing(there.error)) return;
        if (there.error == ERROR_SHARING_VIOLATION) {
            // Another program holds it and would not share its deletion:
            // Windows deletes it at the next restart, before anyone can
            // open it again.
            if (MoveFileExW(wide.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) {
                note(out, path + " is held open by another program: it is deleted at the next restart.");
                return;
            }
            out.failed = base::Error{"remove " + path + ": " + systemText(GetLastError())};
            return;
        }
        out.failed = base::Error{path + ": " + systemText(there.error)};
        return;
    }
    const DWORD err = deleteThrough(there);
    if (err == ERROR_DIR_NOT_EMPTY) {
        out.failed = base::Error{"remove " + path + ": a folder that holds files stands there; it is not emptied"};
    } else if (err != ERROR_SUCCESS) {
        out.failed = base::Error{"remove " + path + ": " + systemText(err)};
    } else {
        note(out, std::string("Removed the ") +
                      (there.link()     ? "link"
                       : there.folder() ? "empty folder"
                                        : "file") +
                      " that stood as " + path + ".");
    }
}

}  // namespace

HeldFolder::~HeldFolder() {
    if (handle_ != kClosed) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

std::expected<HeldFolder, base::Error> HoldFolder(std::string_view path) {
    // Shared for reading and writing, not for deletion: nobody deletes,
    // renames or replaces it while it is held.
    Opened o = openAsItself(toWide(path), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE);
    if (o.followed || o.link())
        return std::unexpected(base::Error{std::string(path) + ": is a symbolic link or junction"});
    if (!o.handle.valid()) return std::unexpected(base::Error{std::string(path) + ": " + systemText(o.error)});
    if (!o.folder()) return std::unexpected(base::Error{std::string(path) + ": is not a folder"});
    return HeldFolder{reinterpret_cast<std::intptr_t>(std::exchange(o.handle.h, INVALID_HANDLE_VALUE))};
}

Prepared PrepareDataFolder(std::string_view folder, std::string_view record) {
    Prepared out;
    const std::string path(folder);
    if (prepareFolder(out, path)) prepareRecord(out, path + "\\" + std::string(record));
    return out;
}

}  // namespace platform
