// The output file (platform/output_file.h) for POSIX systems.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/output_file.h"
#include "platform/system_message.h"

namespace platform {

std::expected<OutputFile, base::Error> CreateOutputFile(std::string_view name) {
    const std::string path(name);
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return std::unexpected(base::Error{"open " + path + ": " + systemMessage(errno)});
    return OutputFile{fd};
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
            return base::Error{"write " + std::string(name) + ": " + systemMessage(errno)};
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return std::nullopt;
}

std::optional<base::Error> CloseOutputFile(OutputFile& file, std::string_view name) {
    // close is not retried on EINTR: on Linux the descriptor is gone whatever
    // it returns. EINTR still means the data's fate is unknown.
    if (::close(static_cast<int>(file.release())) != 0) {
        return base::Error{"write " + std::string(name) + ": " + systemMessage(errno)};
    }
    return std::nullopt;
}

}  // namespace platform
