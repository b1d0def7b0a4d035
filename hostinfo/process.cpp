#include "hostinfo/process.h"

#include <cstring>

#include "hostinfo/child_output.h"
#include "hostinfo/hex.h"

namespace hostinfo {

std::string exitStatusText(std::uint32_t status) {
    if (status < 0x10000) return "exit status " + std::to_string(status);
    std::string hex;
    for (int shift = 24; shift >= 0; shift -= 8) appendHexByte(hex, static_cast<std::uint8_t>(status >> shift));
    return "exit status 0x" + hex.substr(hex.find_first_not_of('0'));
}

std::span<char> ChildOutput::space() {
    if (lastUsed_ == kChunkSize) {
        chunks_.push_back(std::make_unique_for_overwrite<char[]>(kChunkSize));
        lastUsed_ = 0;
    }
    return {chunks_.back().get() + lastUsed_, kChunkSize - lastUsed_};
}

void ChildOutput::commit(std::size_t n) { lastUsed_ += n; }

std::string ChildOutput::take() {
    std::string out;
    if (chunks_.empty()) return out;
    out.resize_and_overwrite((chunks_.size() - 1) * kChunkSize + lastUsed_, [&](char* data, std::size_t size) {
        for (std::size_t i = 0; i < chunks_.size(); ++i) {
            std::memcpy(data + i * kChunkSize, chunks_[i].get(), i + 1 < chunks_.size() ? kChunkSize : lastUsed_);
            chunks_[i].reset();
        }
        return size;
    });
    chunks_.clear();
    lastUsed_ = kChunkSize;
    return out;
}

}  // namespace hostinfo
