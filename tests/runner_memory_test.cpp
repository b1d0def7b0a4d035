// readChildOutput when memory for the output runs out. A link-time double of
// realloc (-Wl,--wrap=realloc, see tests/CMakeLists.txt) lets a set number of
// calls through, then refuses them; only the output's buffer uses realloc.

#include <gtest/gtest.h>

#include <cstddef>

#include "platform/runner_steps.h"
#include "platform/system_message.h"
#include "scripted_pipe.h"

extern "C" void* __real_realloc(void* p, std::size_t n);  // NOLINT(bugprone-reserved-identifier)

namespace {
int reallocsLeft = -1;  // how many more calls succeed; -1: all of them
}  // namespace

extern "C" void* __wrap_realloc(void* p, std::size_t n) {  // NOLINT(bugprone-reserved-identifier)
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

}  // namespace
}  // namespace platform
