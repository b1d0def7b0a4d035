#include <gtest/gtest.h>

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

TEST(OutputFile, DirectoryInTheWay) {
    testutil::TempDir dir;
    const fs::path path = dir.path() / "collection.txt";
    fs::create_directory(path);
    auto file = CreateOutputFile(path.string());
    ASSERT_FALSE(file.has_value());
    EXPECT_EQ(file.error().text, "open " + path.string() + ": is a directory");
}

}  // namespace
}  // namespace platform
