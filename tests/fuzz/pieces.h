#pragma once

// A fuzz input handed to a reader a piece at a time, as a file is read: the
// pieces `piece` bytes each.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace fuzz {

inline auto Pieces(const std::string& text, std::size_t piece) {
    return [&text, piece](const std::function<bool(std::string_view)>& put) -> std::optional<base::Error> {
        for (std::size_t at = 0; at < text.size(); at += piece) {
            if (!put(std::string_view(text).substr(at, piece))) break;
        }
        return std::nullopt;
    };
}

}  // namespace fuzz
