#include "platform/read_loop.h"

namespace platform {

std::optional<base::Error> ReadAtMost(std::uint64_t size, std::size_t limit, const ReadSome& read, std::string& out) {
    out.clear();
    if (size > limit) return FileTooLarge(limit);
    out.resize(static_cast<std::size_t>(size) + 1);
    std::size_t have = 0;
    for (;;) {
        if (have == out.size()) {
            if (have > limit) break;
            out.resize(out.size() > (limit + 1) / 2 ? limit + 1 : out.size() * 2);
        }
        auto n = read(out.data() + have, out.size() - have);
        if (!n) {
            out.clear();
            return std::move(n.error());
        }
        if (*n == 0) break;
        have += *n;
    }
    if (have > limit) {
        out.clear();
        return FileTooLarge(limit);
    }
    out.resize(have);
    return std::nullopt;
}

}  // namespace platform
