#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <iterator>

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

// collection.txt as a link someone put there, or a FIFO: refused with the
// reason, and what it names keeps its bytes, size and time; a dangling
// link's target is not created.
TEST(OutputFile, RefusesWhatIsNotAPlainFile) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& path, const fs::path& target)> make;
        const char* want;
    };
    const Case cases[] = {
        {"symbolic link to a file", [](auto& path, auto& target) { fs::create_symlink(target, path); },
         "too many levels of symbolic links"},
        {"symbolic link to a missing file",
         [](auto& path, auto& target) { fs::create_symlink(target.parent_path() / "missing.txt", path); },
         "too many levels of symbolic links"},
        {"symbolic link to a directory",
         [](auto& path, auto& target) { fs::create_directory_symlink(target.parent_path(), path); },
         "too many levels of symbolic links"},
        {"FIFO", [](auto& path, auto&) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, "is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testutil::TempDir dir;
        fs::create_directory(dir.path() / "elsewhere");
        const fs::path target = dir.path() / "elsewhere" / "target.txt";
        const fs::path path = dir.path() / "collection.txt";
        testutil::writeFile(target, "someone else's file");
        const testutil::FileState before = testutil::stateOf(target);
        c.make(path, target);
        auto file = CreateOutputFile(path.string());
        ASSERT_FALSE(file.has_value());
        EXPECT_EQ(file.error().text, "open " + path.string() + ": " + c.want);
        EXPECT_EQ(testutil::stateOf(target), before);
        const auto entries = std::distance(fs::directory_iterator(dir.path() / "elsewhere"), fs::directory_iterator());
        EXPECT_EQ(entries, 1) << "a file was created beside the target";
    }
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

// A link where the file goes is replaced as itself: what it names keeps
// its bytes, and so does a file a planted pending name links to.
TEST(PendingFile, ReplacesALinkAsItself) {
    testutil::TempDir dir;
    const fs::path target = dir.path() / "target.txt";
    const fs::path path = dir.path() / "hosts.csv";
    testutil::writeFile(target, "someone else's file");
    fs::create_symlink(target, path);
    const std::string planted = PendingName(path.string(), static_cast<std::uint32_t>(::getpid()), 0);
    fs::create_symlink(target, planted);
    const testutil::FileState before = testutil::stateOf(target);
    auto pending = CreatePendingFile(path.string());
    ASSERT_TRUE(pending.has_value()) << pending.error().text;
    EXPECT_NE(pending->temporary, planted);
    EXPECT_FALSE(WriteAll(pending->file, "hosts.csv", "new").has_value());
    EXPECT_EQ(CommitPendingFile(*pending), std::nullopt);
    EXPECT_FALSE(fs::is_symlink(path));
    EXPECT_EQ(testutil::readFile(path), "new");
    EXPECT_EQ(testutil::stateOf(target), before);
    EXPECT_TRUE(fs::is_symlink(planted));
}

// A process started with a standard descriptor closed gets none of 0 to 2
// for the files it writes, so its messages never land in one.
TEST(OutputFile, NeverTakesAStandardDescriptor) {
    testutil::TempDir dir;
    const std::string path = (dir.path() / "collection.txt").string();
    EXPECT_EXIT(
        {
            ::close(1);
            ::close(2);
            auto file = CreateOutputFile(path);
            auto pending = CreatePendingFile(path + ".csv");
            _exit(file && file->handle() > 2 && pending && pending->file.handle() > 2 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace platform
