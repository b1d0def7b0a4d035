#include <gtest/gtest.h>

#include <fstream>
#include <utility>

#include "platform/output_file.h"
#include "temp_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

TEST(OutputFile, ReplacesALongerFileCompletely) {
    testutil::TempDir dir;
    const fs::path path = dir.path() / "collection.txt";
    testutil::writeFile(path, std::string(10000, 'o'));
    auto file = CreateOutputFile(path.string());
    ASSERT_TRUE(file.has_value()) << file.error().text;
    EXPECT_FALSE(WriteAll(*file, "collection.txt", "new").has_value());
    EXPECT_FALSE(CloseOutputFile(*file, "collection.txt").has_value());
    EXPECT_EQ(testutil::readFile(path), "new");
}

// A file moved on is held by its new owner alone: the value it left holds
// nothing, and going does not close the file under the new owner.
TEST(OutputFile, MovingHandsTheFileOver) {
    testutil::TempDir dir;
    const fs::path path = dir.path() / "collection.txt";
    OutputFile owner;
    {
        auto file = CreateOutputFile(path.string());
        ASSERT_TRUE(file.has_value()) << file.error().text;
        owner = std::move(*file);
        EXPECT_EQ(file->handle(), OutputFile().handle());
    }
    EXPECT_FALSE(WriteAll(owner, "collection.txt", "kept").has_value());
    EXPECT_FALSE(CloseOutputFile(owner, "collection.txt").has_value());
    EXPECT_EQ(testutil::readFile(path), "kept");
}

// Another program may hold the file open while it is replaced.
TEST(OutputFile, WritesAFileAnotherProgramHoldsOpen) {
    testutil::TempDir dir;
    const fs::path path = dir.path() / "collection.txt";
    testutil::writeFile(path, "old contents");
    std::ifstream reader(path, std::ios::binary);
    ASSERT_TRUE(reader.is_open());
    auto file = CreateOutputFile(path.string());
    ASSERT_TRUE(file.has_value()) << file.error().text;
    EXPECT_FALSE(WriteAll(*file, "collection.txt", "new").has_value());
    EXPECT_FALSE(CloseOutputFile(*file, "collection.txt").has_value());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(reader), std::istreambuf_iterator<char>()), "new");
}

// A second name for another file: truncating it would empty that file, so
// neither name's bytes, size or time change.
TEST(OutputFile, RefusesAHardLink) {
    testutil::TempDir dir;
    const fs::path other = dir.path() / "other.txt";
    const fs::path path = dir.path() / "collection.txt";
    testutil::writeFile(other, "someone else's file");
    fs::create_hard_link(other, path);
    const testutil::FileState before = testutil::stateOf(other);
    auto file = CreateOutputFile(path.string());
    ASSERT_FALSE(file.has_value());
    EXPECT_EQ(file.error().text, "open " + path.string() + ": is a hard link (the file has 2 names)");
    EXPECT_EQ(testutil::stateOf(other), before);
}

TEST(OutputFile, DirectoryInTheWay) {
    testutil::TempDir dir;
    const fs::path path = dir.path() / "collection.txt";
    fs::create_directory(path);
    auto file = CreateOutputFile(path.string());
    ASSERT_FALSE(file.has_value());
    EXPECT_EQ(file.error().text, "open " + path.string() + ": is a directory");
}

std::size_t entriesIn(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// The pending file replaces the old one only when committed; before that
// the old one is whole, and after it nothing but the new one is left.
TEST(PendingFile, ReplacesTheFileOnlyOnceCommitted) {
    testutil::TempDir dir;
    const fs::path path = dir.path() / "hosts.csv";
    testutil::writeFile(path, "old");
    auto pending = CreatePendingFile(path.string());
    ASSERT_TRUE(pending.has_value()) << pending.error().text;
    EXPECT_TRUE(pending->temporary.starts_with(path.string() + ".")) << pending->temporary;
    EXPECT_FALSE(WriteAll(pending->file, "hosts.csv", "new").has_value());
    EXPECT_EQ(testutil::readFile(path), "old");
    EXPECT_EQ(CommitPendingFile(*pending), std::nullopt);
    EXPECT_EQ(testutil::readFile(path), "new");
    EXPECT_EQ(entriesIn(dir.path()), 1u);
}

TEST(PendingFile, DiscardedLeavesNothing) {
    testutil::TempDir dir;
    const fs::path path = dir.path() / "hosts.csv";
    testutil::writeFile(path, "old");
    auto pending = CreatePendingFile(path.string());
    ASSERT_TRUE(pending.has_value()) << pending.error().text;
    EXPECT_FALSE(WriteAll(pending->file, "hosts.csv", "half").has_value());
    DiscardPendingFile(*pending);
    EXPECT_EQ(testutil::readFile(path), "old");
    EXPECT_EQ(entriesIn(dir.path()), 1u);
}

// Names planted where the next file would go are passed over and left as
// they are: what another account put there is never opened.
TEST(PendingFile, PassesOverPlantedNames) {
    testutil::TempDir dir;
    const fs::path path = dir.path() / "hosts.csv";
    auto first = CreatePendingFile(path.string());
    ASSERT_TRUE(first.has_value()) << first.error().text;
    const std::string planted0 = first->temporary;
    DiscardPendingFile(*first);
    ASSERT_TRUE(planted0.ends_with("-0.tmp")) << planted0;
    const std::string planted1 = planted0.substr(0, planted0.size() - 6) + "-1.tmp";
    testutil::writeFile(planted0, "planted");
    fs::create_directory(planted1);
    auto pending = CreatePendingFile(path.string());
    ASSERT_TRUE(pending.has_value()) << pending.error().text;
    EXPECT_TRUE(pending->temporary.ends_with("-2.tmp")) << pending->temporary;
    EXPECT_FALSE(WriteAll(pending->file, "hosts.csv", "new").has_value());
    EXPECT_EQ(CommitPendingFile(*pending), std::nullopt);
    EXPECT_EQ(testutil::readFile(planted0), "planted");
    EXPECT_TRUE(fs::is_directory(planted1));
    EXPECT_EQ(testutil::readFile(path), "new");
}

// A folder in the way fails the commit: the folder stays, and the pending
// file goes.
TEST(PendingFile, AFailedCommitLeavesNoPendingFile) {
    testutil::TempDir dir;
    const fs::path path = dir.path() / "hosts.csv";
    fs::create_directory(path);
    testutil::writeFile(path / "inside", "x");
    auto pending = CreatePendingFile(path.string());
    ASSERT_TRUE(pending.has_value()) << pending.error().text;
    const auto err = CommitPendingFile(*pending);
    ASSERT_TRUE(err.has_value());
    EXPECT_TRUE(err->text.starts_with("write " + path.string() + ": ")) << err->text;
    EXPECT_EQ(entriesIn(dir.path()), 1u);
    EXPECT_EQ(testutil::readFile(path / "inside"), "x");
}

TEST(PendingFile, AFolderThatIsNotThere) {
    testutil::TempDir dir;
    const fs::path path = dir.path() / "missing" / "hosts.csv";
    const auto pending = CreatePendingFile(path.string());
    ASSERT_FALSE(pending.has_value());
    EXPECT_TRUE(pending.error().text.starts_with("open " + path.string() + ": ")) << pending.error().text;
}

TEST(PendingName, NamesTheProcessAndTheAttempt) {
    EXPECT_EQ(PendingName("out.csv", 0x1a2b, 0), "out.csv.00001a2b-0.tmp");
    EXPECT_EQ(PendingName("d/out.csv", 0xfedcba98, 12), "d/out.csv.fedcba98-12.tmp");
}

// What the check after opening refuses, and why; a plain file with one name
// is the only thing written.
TEST(OpenedFileRefusal, SaysWhatIsInTheWay) {
    struct Case {
        const char* name;
        OpenedFile file;
        std::optional<std::string> want;  // after "open collection.txt: "
    };
    const Case cases[] = {
        {"a plain file", {.regular = true}, std::nullopt},
        {"a directory", {.directory = true, .regular = true}, "is a directory"},
        {"a link to a directory", {.directory = true, .link = true, .regular = true}, "is a symbolic link or junction"},
        {"a link to a file", {.link = true, .regular = true}, "is a symbolic link or junction"},
        {"a device, pipe or FIFO", {.regular = false}, "is not a regular file"},
        {"two names", {.regular = true, .names = 2}, "is a hard link (the file has 2 names)"},
        {"many names", {.regular = true, .names = 1024}, "is a hard link (the file has 1024 names)"},
    };
    for (const Case& c : cases) {
        const auto refusal = OpenedFileRefusal("collection.txt", c.file);
        ASSERT_EQ(refusal.has_value(), c.want.has_value()) << c.name;
        if (refusal) {
            EXPECT_EQ(refusal->text, "open collection.txt: " + *c.want) << c.name;
        }
    }
}

}  // namespace
}  // namespace platform
