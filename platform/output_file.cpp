#include "platform/output_file.h"

#include <string>

namespace platform {

namespace {

std::optional<std::string> why(const OpenedFile& file) {
    if (file.link) return "is a symbolic link or junction";
    if (file.directory) return "is a directory";
    if (!file.regular) return "is not a regular file";
    if (file.names != 1) return "is a hard link (the file has " + std::to_string(file.names) + " names)";
    return std::nullopt;
}

}  // namespace

std::optional<base::Error> OpenedFileRefusal(std::string_view name, const OpenedFile& file) {
    auto reason = why(file);
    if (!reason) return std::nullopt;
    return base::Error{"open " + std::string(name) + ": " + *reason};
}

}  // namespace platform
