#include "platform/output_file.h"

#include <string>

#include "base/hex.h"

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

std::string PendingName(std::string_view path, std::uint32_t process, unsigned attempt) {
    std::string name(path);
    name += '.';
    for (int shift = 24; shift >= 0; shift -= 8) base::AppendHexByte(name, static_cast<std::uint8_t>(process >> shift));
    name += '-';
    name += std::to_string(attempt);
    name += ".tmp";
    return name;
}

}  // namespace platform
