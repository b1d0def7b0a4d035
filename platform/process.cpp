#include "platform/process.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace platform {

ProgramOutput::ProgramOutput(std::string_view bytes) {
    if (!reserveRoom(bytes.size())) throw std::bad_alloc();
    if (!bytes.empty()) std::memcpy(data_, bytes.data(), bytes.size());
    size_ = bytes.size();
}

ProgramOutput::ProgramOutput(ProgramOutput&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

ProgramOutput& ProgramOutput::operator=(ProgramOutput&& other) noexcept {
    if (this != &other) {
        std::free(data_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

ProgramOutput::~ProgramOutput() { std::free(data_); }

bool ProgramOutput::reserveRoom(std::size_t room) {
    if (capacity_ - size_ >= room && data_ != nullptr) return true;
    // Doubling, or just enough when doubling is refused: the output may be
    // as large as memory allows.
    const std::size_t needed = size_ + std::max<std::size_t>(room, 1);
    for (const std::size_t capacity : {std::max(capacity_ * 2, needed), needed}) {
        if (void* grown = std::realloc(data_, capacity)) {
            data_ = static_cast<char*>(grown);
            capacity_ = capacity;
            return true;
        }
    }
    return false;
}

std::span<char> ProgramOutput::space() {
    if (!reserveRoom(kReadSize)) return {};
    return {data_ + size_, kReadSize};
}

void ProgramOutput::commit(std::size_t n) { size_ += n; }

void ProgramOutput::discard() {
    std::free(std::exchange(data_, nullptr));
    size_ = 0;
    capacity_ = 0;
}

}  // namespace platform
