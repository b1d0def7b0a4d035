#pragma once

// The error a strict reader of the format keeps: the first one, and each
// step's answer whether it went on (document/reader.cpp, summary.cpp); and
// the form of their reasons.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/error.h"

namespace document {

struct FirstError {
    base::Error error;

    // Keeps `e` and answers that the reading stops.
    bool fail(base::Error e) {
        error = std::move(e);
        return false;
    }
    // Whether a step that may fail went on.
    bool ok(std::optional<base::Error> err) { return !err || fail(std::move(*err)); }
};

// A reason with the offset where the thing at fault starts.
inline base::Error At(std::string_view what, std::size_t offset) {
    return base::Error{std::string(what) + " (offset " + std::to_string(offset) + ")"};
}

// A key as the reasons name it.
inline std::string Quoted(std::string_view key) { return "\"" + std::string(key) + "\""; }

}  // namespace document
