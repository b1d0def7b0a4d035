// The room in front of a sink that the document and the report's files are
// written through: every byte once, in order, a full room at a time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/buffered_sink.h"

namespace {

struct Written {
    std::vector<std::size_t> sizes;  // of each piece the sink got
    std::string bytes;
    std::size_t beforeFinish = 0;
};

// `pieces` put through a room of `room` bytes, as strings (and one byte at a
// time where `byByte`).
Written through(std::size_t room, const std::vector<std::size_t>& pieces, bool byByte = false) {
    Written w;
    const base::Sink sink = [&](std::string_view bytes) -> std::optional<base::Error> {
        EXPECT_FALSE(bytes.empty());
        w.sizes.push_back(bytes.size());
        w.bytes += bytes;
        return std::nullopt;
    };
    std::vector<char> space(room);
    base::BufferedSink out(sink, space);
    std::string put;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::string piece(pieces[i], static_cast<char>('a' + i % 26));
        put += piece;
        if (byByte) {
            for (const char c : piece) out.put(c);
        } else {
            out.put(piece);
        }
    }
    w.beforeFinish = w.sizes.size();
    EXPECT_EQ(out.finish(), std::nullopt);
    EXPECT_TRUE(w.bytes == put);
    return w;
}

TEST(BufferedSink, AFullRoomAtATimeAndTheRestAtTheEnd) {
    struct Case {
        const char* name;
        std::vector<std::size_t> pieces;
        std::vector<std::size_t> sizes;
        std::size_t beforeFinish;
    };
    const Case cases[] = {
        {"nothing", {}, {}, 0},
        {"less than a room", {3, 2}, {5}, 0},
        {"a byte short", {7}, {7}, 0},
        {"exactly a room, in two", {7, 1}, {8}, 0},
        {"a byte over", {7, 2}, {8, 1}, 1},
        {"a room and a byte, one piece", {9}, {8, 1}, 1},
        {"many rooms in one piece", {20}, {8, 8, 4}, 2},
        {"many small pieces", std::vector<std::size_t>(10, 3), {8, 8, 8, 6}, 3},
    };
    for (const Case& c : cases) {
        for (const bool byByte : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (byByte ? ", a byte at a time" : ""));
            const Written w = through(8, c.pieces, byByte);
            EXPECT_EQ(w.sizes, c.sizes);
            EXPECT_EQ(w.beforeFinish, c.beforeFinish);
        }
    }
}

// The first failed write is the result, nothing is written after it, and
// the sink is never called again.
TEST(BufferedSink, StopsAtTheSinksFirstError) {
    int calls = 0;
    const base::Sink sink = [&](std::string_view) -> std::optional<base::Error> {
        ++calls;
        return base::Error{"write x: disk full"};
    };
    std::vector<char> space(8);
    base::BufferedSink out(sink, space);
    out.put(std::string_view("0123456789abcdefghij"));
    EXPECT_TRUE(out.failed());
    out.put('x');
    const auto err = out.finish();
    ASSERT_TRUE(err.has_value());
    EXPECT_EQ(err->text, "write x: disk full");
    EXPECT_EQ(calls, 1);
}

}  // namespace
