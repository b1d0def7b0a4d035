#pragma once

// A child's output pipe that hands out scripted pieces, one per read, for
// tests of readChildOutput.

#include <gtest/gtest.h>

#include <deque>
#include <span>
#include <string>
#include <utility>

#include "platform/runner_steps.h"

namespace testutil {

using PipePieces = std::deque<std::pair<platform::PipeRead, std::string>>;

// Reads `pieces` through readChildOutput, taking each one off as it is read,
// so that what is left was never read. A Failed piece fails with `error`; when
// the pieces run out, the pipe ends.
inline platform::ChildOutput readScripted(PipePieces& pieces, int error = 0) {
    using platform::PipeChunk;
    using platform::PipeRead;
    return platform::readChildOutput([&](std::span<char> room) {
        if (pieces.empty()) return PipeChunk{PipeRead::End};
        auto [kind, bytes] = std::move(pieces.front());
        pieces.pop_front();
        if (kind == PipeRead::Failed) return PipeChunk{kind, 0, error};
        EXPECT_LE(bytes.size(), room.size());
        bytes.copy(room.data(), bytes.size());
        return PipeChunk{kind, bytes.size()};
    });
}

inline platform::ChildOutput readScripted(PipePieces&& pieces, int error = 0) { return readScripted(pieces, error); }

}  // namespace testutil
