// Reading through a handle (platform/windows/read_through.h).
#include "platform/windows/read_through.h"

#include <algorithm>

#include "platform/read_loop.h"
#include "platform/system_message.h"

namespace platform {

std::optional<base::Error> ReadThrough(HANDLE file, std::uint64_t size, std::size_t limit, std::string& out) {
    return ReadAtMost(
        size, limit,
        [&](char* into, std::size_t room) -> std::expected<std::size_t, base::Error> {
            const DWORD want = static_cast<DWORD>(std::min<std::size_t>(room, 1u << 30));
            DWORD got = 0;
            if (!ReadFile(file, into, want, &got, nullptr)) {
                const DWORD error = GetLastError();
                const base::ErrorKind kind =
                    error == ERROR_LOCK_VIOLATION ? base::ErrorKind::kBusy : base::ErrorKind::kFailed;
                return std::unexpected(base::Error{SystemMessage(static_cast<int>(error)), kind});
            }
            return got;
        },
        out);
}

}  // namespace platform
