#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/output_file.h"
#include "temp_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

TEST(OutputFile, CreatedWithModeAllowedByUmask) {
    testutil::TempDir dir;
    const fs::path path = dir.path() / "collection.txt";
    const mode_t mask = ::umask(022);
    auto file = CreateOutputFile(path.string());
    ::umask(mask);
    ASSERT_TRUE(file.has_value());
    EXPECT_FALSE(CloseOutputFile(*file, "collection.txt").has_value());
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

// The file is not handed to the queries the command starts.
TEST(OutputFile, ClosedOnExec) {
    testutil::TempDir dir;
    auto file = CreateOutputFile((dir.path() / "collection.txt").string());
    ASSERT_TRUE(file.has_value()) << file.error().text;
    const int flags = ::fcntl(static_cast<int>(file->handle()), F_GETFD);
    EXPECT_NE(flags & FD_CLOEXEC, 0);
    EXPECT_FALSE(CloseOutputFile(*file, "collection.txt").has_value());
}

TEST(OutputFile, WriteFailureNamesTheFile) {
    // /dev/full refuses every write with ENOSPC.
    auto file = CreateOutputFile("/dev/full");
    if (!file) GTEST_SKIP() << "/dev/full cannot be opened here: " << file.error().text;
    auto err = WriteAll(*file, "collection.txt", "bytes");
    ASSERT_TRUE(err.has_value());
    EXPECT_EQ(err->text, "write collection.txt: no space left on device");
    EXPECT_FALSE(CloseOutputFile(*file, "collection.txt").has_value());
}

}  // namespace
}  // namespace platform
