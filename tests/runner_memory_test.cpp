// The output's memory: readChildOutput when it runs out, and how often the
// buffer asks for more. A link-time double of realloc (-Wl,--wrap=realloc,
// see tests/CMakeLists.txt) counts the calls and lets a set number through,
// then refuses them; only the output's buffer uses realloc.

#include <gtest/gtest.h>

#include <cstddef>

#include "platform/runner_steps.h"
#include "platform/system_message.h"
#include "scripted_pipe.h"

extern "C" void* __real_realloc(void* p, std::size_t n);  // NOLINT(bugprone-reserved-identifier)

namespace {
int reallocsLeft = -1;  // how many more calls succeed; -1: all of them
int reallocCalls = 0;
}  // namespace

extern "C" void* __wrap_realloc(void* p, std::size_t n) {  // NOLINT(bugprone-reserved-identifier)
    ++reallocCalls;
    if (reallocsLeft == 0) return nullptr;
    if (reallocsLeft > 0) --reallocsLeft;
    return __real_realloc(p, n);
}

namespace platform {
namespace {

TEST(ReadChildOutput, MemoryRunningOutDropsTheOutputDrainsThePipeAndKeepsItsReason) {
    // Memory runs out after the first piece. The child goes on writing, then
    // the pipe ends or fails: what the run reports is the lack of memory.
    for (const PipeRead last : {PipeRead::End, PipeRead::Failed}) {
        SCOPED_TRACE(last == PipeRead::End ? "pipe ends" : "pipe fails");
        testutil::PipePieces pieces = {
            {PipeRead::Data, "ab"}, {PipeRead::Data, "cd"}, {PipeRead::Data, "efg"}, {last, ""}};
        reallocsLeft = 1;  // the room for the first read
        ChildOutput out = testutil::readScripted(pieces, 5);
        reallocsLeft = -1;

        EXPECT_TRUE(pieces.empty()) << "the pipe was not read to its end";
        EXPECT_EQ(out.bytes.view(), "") << "the output read before memory ran out was kept";
        ASSERT_TRUE(out.readError);
        EXPECT_EQ(out.readError->text, "read |0: " + OutOfMemoryMessage());
    }
}

// The buffer grows only when a read's room is not free: not after a read
// that brought nothing, nor when exactly a read's room is left.
TEST(ProgramOutput, GrowsOnlyWhenAReadsRoomIsNotFree) {
    constexpr std::size_t kRead = ProgramOutput::kReadSize;
    ProgramOutput out;
    reallocCalls = 0;
    ASSERT_EQ(out.space().size(), kRead);
    EXPECT_EQ(reallocCalls, 1);
    out.commit(0);
    ASSERT_EQ(out.space().size(), kRead);
    EXPECT_EQ(reallocCalls, 1) << "grew after a read of nothing";
    out.commit(kRead);
    ASSERT_EQ(out.space().size(), kRead);
    EXPECT_EQ(reallocCalls, 2);  // doubled: exactly a read's room is free now
    out.commit(kRead - 1);
    ASSERT_EQ(out.space().size(), kRead);
    EXPECT_EQ(reallocCalls, 3);  // one byte left: grows
    EXPECT_EQ(out.view().size(), 2 * kRead - 1);
}

}  // namespace
}  // namespace platform
