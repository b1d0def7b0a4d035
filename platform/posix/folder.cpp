#include "platform/folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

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

std::expected<std::vector<FolderEntry>, base::Error> ListFolder(const std::string& folder) {
    const std::unique_ptr<DIR, CloseDir> dir(opendir(folder.c_str()));
    if (!dir) return std::unexpected(base::Error{SystemMessage(errno)});
    std::vector<FolderEntry> entries;
    for (;;) {
        errno = 0;
        const dirent* e = readdir(dir.get());
        if (e == nullptr) {
            if (errno != 0) return std::unexpected(base::Error{SystemMessage(errno)});
            break;
        }
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        if (fstatat(dirfd(dir.get()), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) continue;  // gone since it was listed
            entries.push_back({name, false, 0});
            continue;
        }
        entries.push_back({name, S_ISREG(st.st_mode), static_cast<std::int64_t>(st.st_mtime)});
    }
    return entries;
}

std::optional<base::Error> ReadPlainFile(const std::string& folder, const std::string& name, std::size_t limit,
                                         std::string& out) {
    out.clear();
    Fd file{-1};
    do {
        file.fd = open(join(folder, name).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (file.fd < 0 && errno == EINTR);
    if (file.fd < 0) {
        if (errno == ELOOP) return base::Error{"is a symbolic link"};
        return base::Error{SystemMessage(errno)};
    }
    struct stat st {};
    if (fstat(file.fd, &st) != 0) return base::Error{SystemMessage(errno)};
    if (!S_ISREG(st.st_mode)) return base::Error{"is not a regular file"};
    if (static_cast<std::uint64_t>(st.st_size) > limit) return FileTooLarge(limit);
    out.resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t have = 0;
    for (;;) {
        if (have == out.size()) {
            if (out.size() > limit) return FileTooLarge(limit);
            out.resize(out.size() * 2 > limit + 1 ? limit + 1 : out.size() * 2);
        }
        const ssize_t n = read(file.fd, out.data() + have, out.size() - have);
        if (n < 0) {
            if (errno == EINTR) continue;
            return base::Error{SystemMessage(errno)};
        }
        if (n == 0) break;
        have += static_cast<std::size_t>(n);
    }
    if (have > limit) return FileTooLarge(limit);
    out.resize(have);
    return std::nullopt;
}

}  // namespace platform
