#pragma once

#include <string>

namespace base {

// An error is the exact text a user may see. Wrapping a cause is plain
// concatenation: a prefix naming the operation, then the cause's text.
struct Error {
    std::string text;
};

}  // namespace base
