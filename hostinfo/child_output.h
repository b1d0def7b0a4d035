#pragma once

// A child's standard output as the runners read it: into fixed-size chunks,
// joined once at the end. Growing one buffer by doubling would copy the output
// several times and leave a trail of large freed blocks behind.

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace hostinfo {

class ChildOutput {
public:
    // Room for the next read, never empty.
    std::span<char> space();

    // The last read put `n` bytes at the start of space().
    void commit(std::size_t n);

    // Everything read, in order. Each chunk is released as it is copied.
    std::string take();

private:
    static constexpr std::size_t kChunkSize = 64 * 1024;
    std::vector<std::unique_ptr<char[]>> chunks_;
    std::size_t lastUsed_ = kChunkSize;  // bytes in the last chunk
};

}  // namespace hostinfo
