#include <gtest/gtest.h>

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
