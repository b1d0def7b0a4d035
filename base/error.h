#pragma once

#include <string>

namespace base {

// What kind of failure an error is, for a caller that acts on it: callers
// test the kind, never the text.
enum class ErrorKind {
    kFailed,    // anything else
    kTooLarge,  // more bytes than the limit the caller gave
    kNotFound,  // no file or folder of that name
    kRefused,   // something is there, but not what may be used (a link, a folder, a device, a second name, an owner)
    kBusy,      // another program holds it without sharing what was asked (Windows' sharing violation)
};

// An error is the exact text a user may see, and its kind. Wrapping a cause
// is plain concatenation: a prefix naming the operation, then the cause's
// text; a wrapper keeps the cause's kind where a caller may act on it.
struct Error {
    std::string text;
    ErrorKind kind = ErrorKind::kFailed;
};

}  // namespace base
