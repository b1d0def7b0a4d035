// The read loop both systems' ReadPlainFile share, against scripted reads:
// a file that is its size, one that grew or shrank since it was opened, the
// limit and one byte past it, short reads and a failing one.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

#include "platform/read_loop.h"

namespace platform {
namespace {

// A file of `content` read `step` bytes at most at a time, failing after
// `failAfter` reads; counts the bytes of room it was offered in all.
struct ScriptedFile {
    std::string content;
    std::size_t step = 1u << 20;
    int failAfter = -1;
    std::size_t at = 0;
    int reads = 0;
    std::size_t largestRoom = 0;

    ReadSome reader() {
        return [this](char* into, std::size_t room) -> std::expected<std::size_t, base::Error> {
            largestRoom = std::max(largestRoom, room);
            if (reads++ == failAfter) return std::unexpected(base::Error{"input/output error"});
            const std::size_t n = std::min({room, step, content.size() - at});
            std::copy_n(content.data() + at, n, into);
            at += n;
            return n;
        };
    }
};

TEST(ReadAtMost, ReadsTheWholeFile) {
    struct Case {
        const char* what;
        std::size_t size;  // when opened
        std::size_t length;
        std::size_t step;
        std::size_t limit;
    };
    const Case cases[] = {
        {"as large as when opened", 10, 10, 1u << 20, 100},
        {"empty", 0, 0, 1u << 20, 100},
        {"in short reads", 10, 10, 3, 100},
        {"grown since it was opened", 2, 40, 1u << 20, 100},
        {"grown one byte at a time", 0, 40, 1, 100},
        {"shrunk since it was opened", 50, 7, 1u << 20, 100},
        {"exactly the limit", 100, 100, 1u << 20, 100},
        {"grown to exactly the limit", 3, 100, 7, 100},
        {"nothing allowed, nothing there", 0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedFile file{std::string(c.length, 'x'), c.step};
        for (std::size_t i = 0; i < c.length; ++i) file.content[i] = static_cast<char>('a' + i % 26);
        std::string out = "left over";
        EXPECT_EQ(ReadAtMost(c.size, c.limit, file.reader(), out), std::nullopt);
        EXPECT_EQ(out, file.content);
        EXPECT_LE(file.largestRoom, c.limit + 1);
    }
}

// No more than the limit and one byte is ever asked for or held.
TEST(ReadAtMost, RefusesMoreThanTheLimit) {
    struct Case {
        const char* what;
        std::size_t size;
        std::size_t length;
        std::size_t step;
    };
    const Case cases[] = {
        {"larger when opened", 101, 101, 1u << 20},
        {"grown past the limit", 10, 101, 1u << 20},
        {"grown past it one byte at a time", 0, 5000, 1},
        {"far larger when opened", std::size_t{1} << 40, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedFile file{std::string(c.length, 'x'), c.step};
        std::string out;
        const auto err = ReadAtMost(c.size, 100, file.reader(), out);
        ASSERT_TRUE(err.has_value());
        EXPECT_EQ(err->text, "larger than 100 bytes");
        EXPECT_TRUE(out.empty());
        EXPECT_LE(file.at, 101u);
        EXPECT_LE(file.largestRoom, 101u);
    }
}

TEST(ReadAtMost, AFailedReadIsTheError) {
    for (const int failAfter : {0, 2}) {
        ScriptedFile file{std::string(50, 'x'), 10, failAfter};
        std::string out;
        const auto err = ReadAtMost(50, 100, file.reader(), out);
        ASSERT_TRUE(err.has_value());
        EXPECT_EQ(err->text, "input/output error");
        EXPECT_TRUE(out.empty());
    }
}

}  // namespace
}  // namespace platform
