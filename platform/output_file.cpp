#include "platform/output_file.h"

namespace platform {

std::optional<std::string> OpenedFileRefusal(const OpenedFile& file) {
    if (file.link) return "is a symbolic link or junction";
    if (file.directory) return "is a directory";
    if (!file.regular) return "is not a regular file";
    if (file.names != 1) return "is a hard link (the file has " + std::to_string(file.names) + " names)";
    return std::nullopt;
}

}  // namespace platform
