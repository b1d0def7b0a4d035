// readChildOutput when memory for the output runs out. A link-time double of
// realloc (-Wl,--wrap=realloc, see tests/CMakeLists.txt) refuses the output's
// growth from a chosen read on; every other allocation passes through.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <deque>
#include <span>
#include <string>
#include <utility>

#include "platform/runner_steps.h"
#include "platform/system_message.h"

extern "C" void* __real_realloc(void* p, std::size_t n);  // NOLINT(bugprone-reserved-identifier)

namespace {
bool refuseGrowth = false;
}  // namespace

extern "C" void* __wrap_realloc(void* p, std::size_t n) {  // NOLINT(bugprone-reserved-identifier)
    return refuseGrowth ? nullptr : __real_realloc(p, n);
}

namespace platform {
namespace {

struct Piece {
    PipeChunk chunk;
    std::string bytes;
};

TEST(ReadChildOutput, MemoryRunningOutDropsTheOutputDrainsThePipeAndKeepsItsReason) {
    // Memory runs out after the first piece. The child goes on writing, then
    // the pipe fails: what the run reports is still the lack of memory.
    for (const PipeRead last : {PipeRead::End, PipeRead::Failed}) {
        SCOPED_TRACE(last == PipeRead::End ? "pipe ends" : "pipe fails");
        std::deque<Piece> pieces = {
            {{PipeRead::Data, 2}, "ab"}, {{PipeRead::Data, 2}, "cd"}, {{PipeRead::Data, 3}, "efg"}, {{last, 0, 5}, ""}};
        std::size_t smallestRoom = ProgramOutput::kReadSize;
        ChildOutput out = readChildOutput([&](std::span<char> room) {
            smallestRoom = std::min(smallestRoom, room.size());
            if (pieces.empty()) return PipeChunk{PipeRead::End};
            Piece piece = std::move(pieces.front());
            pieces.pop_front();
            refuseGrowth = true;  // from the room for the second read on
            piece.bytes.copy(room.data(), std::min(room.size(), piece.bytes.size()));
            return piece.chunk;
        });
        refuseGrowth = false;

        EXPECT_TRUE(pieces.empty()) << "the pipe was not read to its end";
        EXPECT_GT(smallestRoom, 0u) << "a read was offered no room";
        EXPECT_EQ(out.bytes.view(), "") << "the output read before memory ran out was kept";
        ASSERT_TRUE(out.readError);
        EXPECT_EQ(out.readError->text, "read |0: " + OutOfMemoryMessage());
    }
}

}  // namespace
}  // namespace platform
