// Reading a folder of untrusted files (platform/folder.h) for POSIX systems.
#include "platform/folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "base/parallel.h"
#include "platform/posix/own_file_table.h"
#include "platform/posix/robust_open.h"
#include "platform/system_message.h"

namespace platform {

namespace {

struct CloseDir {
    void operator()(DIR* d) const { closedir(d); }
};

struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) close(fd);
    }
};

std::string join(const std::string& folder, const std::string& name) {
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

std::expected<std::vector<FolderEntry>, base::Error> ListFolder(const std::string& folder, unsigned threads) {
    const std::unique_ptr<DIR, CloseDir> dir(opendir(folder.c_str()));
    if (!dir) return std::unexpected(base::Error{SystemMessage(errno)});
    std::vector<std::string> names;
    for (;;) {
        errno = 0;
        const dirent* e = readdir(dir.get());
        if (e == nullptr) {
            if (errno != 0) return std::unexpected(base::Error{SystemMessage(errno)});
            break;
        }
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        names.push_back(std::move(name));
    }
    // Each entry looked at, on up to `threads` threads; one that went since
    // it was listed is left out.
    std::vector<std::optional<FolderEntry>> looked(names.size());
    const int at = dirfd(dir.get());
    base::ForEachInParallel(names.size(), threads, [&](std::size_t i, unsigned /*worker*/) {
        struct stat st {};
        if (fstatat(at, names[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            const int err = errno;
            if (err == ENOENT) return;  // gone since it was listed
            // A folder that may be listed but not searched, say: the entry
            // is there, and the system says why nothing more is known of it.
            looked[i] = FolderEntry{std::move(names[i]), false, std::nullopt, base::Error{SystemMessage(err)}};
            return;
        }
        looked[i] = FolderEntry{std::move(names[i]), S_ISREG(st.st_mode), static_cast<std::int64_t>(st.st_mtime)};
    });
    std::vector<FolderEntry> entries;
    entries.reserve(looked.size());
    for (std::optional<FolderEntry>& e : looked) {
        if (e) entries.push_back(std::move(*e));
    }
    return entries;
}

namespace {

// An open's failure, of the kind a caller may act on.
base::Error openError(int error) {
    const bool missing = error == ENOENT || error == ENOTDIR;
    return base::Error{SystemMessage(error), missing ? base::ErrorKind::kNotFound : base::ErrorKind::kFailed};
}

}  // namespace

std::optional<base::Error> ReadPlainFile(const std::string& folder, const std::string& name, std::size_t limit,
                                         std::string& out, std::optional<std::string>* owner) {
    out.clear();
    if (owner != nullptr) owner->reset();
    // The file is opened, read and closed here, on this thread: its
    // descriptor need not be in a table the other readers lock.
    OwnFileTableForThisThread();
    // O_NOFOLLOW refuses a link in the file's place; O_NONBLOCK keeps a FIFO
    // from holding the open until a writer comes.
    Fd file{robustOpen(join(folder, name).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    if (file.fd < 0) {
        if (errno == ELOOP) return base::Error{"is a symbolic link", base::ErrorKind::kRefused};
        return openError(errno);
    }
    struct stat st {};
    if (fstat(file.fd, &st) != 0) return base::Error{SystemMessage(errno)};
    if (!S_ISREG(st.st_mode)) return base::Error{"is not a regular file", base::ErrorKind::kRefused};
    return ReadAtMost(
        static_cast<std::uint64_t>(st.st_size), limit,
        [&](char* into, std::size_t room) -> std::expected<std::size_t, base::Error> {
            for (;;) {
                const ssize_t n = read(file.fd, into, room);
                if (n >= 0) return static_cast<std::size_t>(n);
                if (errno != EINTR) return std::unexpected(base::Error{SystemMessage(errno)});
            }
        },
        out);
}

std::optional<base::Error> ReadFileInPieces(const std::string& path, std::size_t pieceSize,
                                            const std::function<bool(std::string_view)>& piece) {
    // O_NONBLOCK keeps a FIFO from holding the open until a writer comes;
    // it is refused below.
    const Fd file{robustOpen(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    if (file.fd < 0) return openError(errno);
    struct stat st {};
    if (fstat(file.fd, &st) != 0) return base::Error{SystemMessage(errno)};
    if (!S_ISREG(st.st_mode)) return base::Error{"is not a regular file", base::ErrorKind::kRefused};
    std::string buffer(std::max<std::size_t>(pieceSize, 1), '\0');
    for (;;) {
        const ssize_t n = read(file.fd, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return base::Error{SystemMessage(errno)};
        }
        if (n == 0 || !piece(std::string_view(buffer.data(), static_cast<std::size_t>(n)))) return std::nullopt;
    }
}

}  // namespace platform
