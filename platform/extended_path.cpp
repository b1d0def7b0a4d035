#include "platform/extended_path.h"

namespace platform {

std::u16string ExtendedPath(std::u16string_view fullPath) {
    const auto isSeparator = [](char16_t c) { return c == u'\\' || c == u'/'; };
    const auto startsWith = [&](std::u16string_view prefix) { return fullPath.substr(0, prefix.size()) == prefix; };
    if (startsWith(u"\\\\?\\") || startsWith(u"\\\\.\\") || startsWith(u"\\??\\")) return std::u16string(fullPath);
    if (fullPath.size() >= 3 && isSeparator(fullPath[0]) && isSeparator(fullPath[1]) && !isSeparator(fullPath[2])) {
        return u"\\\\?\\UNC\\" + std::u16string(fullPath.substr(2));
    }
    const bool drive = fullPath.size() >= 3 && fullPath[1] == u':' && isSeparator(fullPath[2]) &&
                       ((fullPath[0] >= u'A' && fullPath[0] <= u'Z') || (fullPath[0] >= u'a' && fullPath[0] <= u'z'));
    if (drive) return u"\\\\?\\" + std::u16string(fullPath);
    return std::u16string(fullPath);
}

}  // namespace platform
