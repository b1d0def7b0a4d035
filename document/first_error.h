#pragma once

// The error a strict reader of the format keeps: the first one, and each
// step's answer whether it went on (document/reader.cpp, summary.cpp).

#include <optional>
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

}  // namespace document
