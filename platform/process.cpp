#include "platform/process.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "base/hex.h"
#include "platform/subprocess.h"
#include "platform/system_message.h"

namespace platform {

std::string exitStatusText(std::uint32_t status) {
    if (status < 0x10000) return "exit status " + std::to_string(status);
    std::string hex;
    for (int shift = 24; shift >= 0; shift -= 8) base::AppendHexByte(hex, static_cast<std::uint8_t>(status >> shift));
    return "exit status 0x" + hex.substr(hex.find_first_not_of('0'));
}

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

// A pipe hands over at most its buffer size at a time; offering a read more
// room gains nothing, and tools that check every byte of a read's buffer
// (valgrind) would pay for all of it on every call.
constexpr std::size_t kReadSize = 64 * 1024;

std::span<char> ProgramOutput::space() {
    if (!reserveRoom(kReadSize)) return {};
    return {data_ + size_, kReadSize};
}

void ProgramOutput::commit(std::size_t n) { size_ += n; }

void ProgramOutput::release() {
    std::free(std::exchange(data_, nullptr));
    size_ = 0;
    capacity_ = 0;
}

ChildOutput readChildOutput(const std::function<PipeChunk(std::span<char> room)>& read) {
    ChildOutput out;
    // Where the rest goes once memory has run out.
    static char dropped[kReadSize];
    bool outOfMemory = false;
    for (;;) {
        std::span<char> room = outOfMemory ? std::span<char>() : out.bytes.space();
        if (room.empty()) {
            if (!outOfMemory) {
                outOfMemory = true;
                out.bytes.release();
                out.readError = base::Error{"read |0: " + OutOfMemoryMessage()};
            }
            room = dropped;
        }
        const PipeChunk chunk = read(room);
        switch (chunk.kind) {
            case PipeRead::Data:
                if (!outOfMemory) out.bytes.commit(chunk.size);
                break;
            case PipeRead::NoBytes: break;
            case PipeRead::End: return out;
            case PipeRead::Failed:
                if (!out.readError) out.readError = base::Error{"read |0: " + systemMessage(chunk.error)};
                return out;
        }
    }
}

std::expected<ProgramOutput, base::Error> runResult(ChildOutput output, std::optional<base::Error> exitFailure) {
    if (exitFailure) return std::unexpected(std::move(*exitFailure));
    if (output.readError) return std::unexpected(std::move(*output.readError));
    return std::move(output.bytes);
}

}  // namespace platform
