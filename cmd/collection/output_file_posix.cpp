#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "cmd/collection/output_file.h"
#include "platform/system_message.h"

namespace collection {

std::expected<OutputFile, hostinfo::Error> createOutputFile(std::string_view name) {
    const std::string path(name);
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return std::unexpected(hostinfo::Error{"open " + path + ": " + hostinfo::systemMessage(errno)});
    return OutputFile{fd};
}

std::optional<hostinfo::Error> writeAll(OutputFile file, std::string_view name, std::string_view bytes) {
    const int fd = static_cast<int>(file.handle);
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return hostinfo::Error{"write " + std::string(name) + ": " + hostinfo::systemMessage(errno)};
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return std::nullopt;
}

std::optional<hostinfo::Error> closeOutputFile(OutputFile file, std::string_view name) {
    // close is not retried on EINTR: on Linux the descriptor is gone whatever
    // it returns. EINTR still means the data's fate is unknown.
    if (::close(static_cast<int>(file.handle)) != 0) {
        return hostinfo::Error{"write " + std::string(name) + ": " + hostinfo::systemMessage(errno)};
    }
    return std::nullopt;
}

}  // namespace collection
