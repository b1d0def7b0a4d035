// The output file (platform/output_file.h) for POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "platform/output_file.h"
#include "platform/posix/robust_open.h"
#include "platform/system_message.h"

namespace platform {

namespace {

base::Error openFailure(const std::string& path, const std::string& text) {
    return base::Error{"open " + path + ": " + text};
}

}  // namespace

std::expected<OutputFile, base::Error> CreateOutputFile(std::string_view name) {
    const std::string path(name);
    // O_NOFOLLOW refuses a symbolic link with ELOOP, a dangling one too, so
    // nothing is created where it points. O_NONBLOCK keeps a FIFO in the way
    // from holding the open until a reader comes; O_NOCTTY keeps a terminal
    // from becoming the controlling one. No O_TRUNC: the file is emptied only
    // once it is known to be the file it seems.
    const int fd = robustOpen(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return std::unexpected(openFailure(path, SystemMessage(errno)));
    OutputFile file{fd};

    // O_NOFOLLOW has refused a symbolic link already: what is open is not one.
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::unexpected(openFailure(path, SystemMessage(errno)));
    const OpenedFile opened{.directory = S_ISDIR(st.st_mode),
                            .regular = S_ISREG(st.st_mode),
                            .names = static_cast<std::uint64_t>(st.st_nlink)};
    if (auto refusal = OpenedFileRefusal(name, opened)) return std::unexpected(std::move(*refusal));

    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return std::unexpected(openFailure(path, SystemMessage(errno)));
    }
    int truncated = -1;
    do {
        truncated = ::ftruncate(fd, 0);
    } while (truncated != 0 && errno == EINTR);
    if (truncated != 0) return std::unexpected(openFailure(path, SystemMessage(errno)));
    return file;
}

void OutputFile::closeUnchecked() {
    if (handle_ != kClosed) ::close(static_cast<int>(std::exchange(handle_, kClosed)));
}

std::optional<base::Error> WriteAll(const OutputFile& file, std::string_view name, std::string_view bytes) {
    const int fd = static_cast<int>(file.handle());
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return base::Error{"write " + std::string(name) + ": " + SystemMessage(errno)};
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return std::nullopt;
}

std::optional<base::Error> CloseOutputFile(OutputFile& file, std::string_view name) {
    // close is not retried on EINTR: on Linux the descriptor is gone whatever
    // it returns. EINTR still means the data's fate is unknown.
    if (::close(static_cast<int>(file.release())) != 0) {
        return base::Error{"write " + std::string(name) + ": " + SystemMessage(errno)};
    }
    return std::nullopt;
}

namespace {

// Tries enough names that only a folder full of planted ones runs out.
constexpr unsigned kPendingAttempts = 100;

base::Error writeFailure(std::string_view path, int error) {
    return base::Error{"write " + std::string(path) + ": " + SystemMessage(error)};
}

// The temporary file, created exclusively: O_EXCL with O_CREAT never opens
// what is there, a link included. The descriptor, or -errno.
int createExclusive(const std::string& temporary) {
    const int fd = robustOpen(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
    return fd >= 0 ? fd : -errno;
}

}  // namespace

std::expected<PendingFile, base::Error> CreatePendingFileNamed(std::string_view path, std::string_view temporary) {
    std::string name(temporary);
    const int fd = createExclusive(name);
    if (fd < 0) return std::unexpected(openFailure(name, SystemMessage(-fd)));
    return PendingFile{OutputFile{fd}, std::string(path), std::move(name)};
}

std::expected<PendingFile, base::Error> CreatePendingFile(std::string_view path) {
    const auto process = static_cast<std::uint32_t>(::getpid());
    for (unsigned attempt = 0;; ++attempt) {
        std::string temporary = PendingName(path, process, attempt);
        const int fd = createExclusive(temporary);
        if (fd >= 0) return PendingFile{OutputFile{fd}, std::string(path), std::move(temporary)};
        if (fd != -EEXIST || attempt + 1 == kPendingAttempts) {
            return std::unexpected(openFailure(std::string(path), SystemMessage(-fd)));
        }
    }
}

std::optional<base::Error> CommitPendingFile(PendingFile& pending) {
    if (::close(static_cast<int>(pending.file.release())) != 0 ||
        ::rename(pending.temporary.c_str(), pending.path.c_str()) != 0) {
        const int error = errno;
        (void)::unlink(pending.temporary.c_str());
        return writeFailure(pending.path, error);
    }
    return std::nullopt;
}

void DiscardPendingFile(PendingFile& pending) {
    pending.file = OutputFile();
    (void)::unlink(pending.temporary.c_str());
}

}  // namespace platform
