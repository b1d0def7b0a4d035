#pragma once

// Bytes gathered in a room of the caller's, of a fixed size, in front of a
// sink: the sink gets each full room and, at finish, what is left, so that
// a writer of many small pieces makes few calls and never holds the whole.

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "base/error.h"

namespace base {

// Receives the bytes in order, one piece at a time, never an empty one. An
// error stops the writing.
using Sink = std::function<std::optional<Error>(std::string_view bytes)>;

// After the sink's first error everything else is dropped, and finish gives
// that error.
class BufferedSink {
public:
    BufferedSink(const Sink& sink, std::span<char> room) : sink_(sink), size_(room.size()), data_(room.data()) {}

    void put(char c) {
        if (used_ == size_) flush();
        data_[used_++] = c;
    }

    void put(std::string_view s) {
        if (s.size() <= size_ - used_) {  // the common case: it fits
            std::memcpy(data_ + used_, s.data(), s.size());
            used_ += s.size();
            return;
        }
        while (!s.empty()) {
            if (used_ == size_) flush();
            const std::size_t n = std::min(size_ - used_, s.size());
            std::memcpy(data_ + used_, s.data(), n);
            used_ += n;
            s.remove_prefix(n);
        }
    }

    bool failed() const { return error_.has_value(); }

    std::optional<Error> finish() {
        if (used_ != 0) flush();
        return std::exchange(error_, std::nullopt);
    }

private:
    // Called with a full room by put, and by finish with what is left.
    void flush() {
        if (!error_) error_ = sink_(std::string_view(data_, used_));
        used_ = 0;
    }

    const Sink& sink_;
    const std::size_t size_;
    char* data_;
    std::size_t used_ = 0;
    std::optional<Error> error_;
};

}  // namespace base
