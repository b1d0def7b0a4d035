#include <gtest/gtest.h>
#include <windows.h>

#include "platform/output_file.h"
#include "temp_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// CREATE_ALWAYS refuses an existing hidden file; the output file must not.
TEST(OutputFile, ReplacesAHiddenFile) {
    testutil::TempDir dir;
    const fs::path path = dir.path() / "collection.txt";
    testutil::writeFile(path, "old contents");
    ASSERT_TRUE(SetFileAttributesW(path.wstring().c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    auto file = CreateOutputFile(path.string());
    ASSERT_TRUE(file.has_value()) << file.error().text;
    EXPECT_FALSE(WriteAll(*file, "collection.txt", "new").has_value());
    EXPECT_FALSE(CloseOutputFile(*file, "collection.txt").has_value());
    EXPECT_EQ(testutil::readFile(path), "new");
    SetFileAttributesW(path.wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Another program may read and write the file while it is open.
TEST(OutputFile, SharedForReadingAndWriting) {
    testutil::TempDir dir;
    const fs::path path = dir.path() / "collection.txt";
    auto file = CreateOutputFile(path.string());
    ASSERT_TRUE(file.has_value()) << file.error().text;
    const HANDLE other = CreateFileW(path.wstring().c_str(), GENERIC_READ | GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(other, INVALID_HANDLE_VALUE);
    CloseHandle(other);
    EXPECT_FALSE(CloseOutputFile(*file, "collection.txt").has_value());
}

TEST(OutputFile, HandleIsNotInheritable) {
    testutil::TempDir dir;
    auto file = CreateOutputFile((dir.path() / "collection.txt").string());
    ASSERT_TRUE(file.has_value()) << file.error().text;
    DWORD flags = 0;
    ASSERT_TRUE(GetHandleInformation(reinterpret_cast<HANDLE>(file->handle()), &flags));
    EXPECT_EQ(flags & HANDLE_FLAG_INHERIT, 0u);
    EXPECT_FALSE(CloseOutputFile(*file, "collection.txt").has_value());
}

// A close that fails is a write that may not have reached the disk: it is
// reported, not ignored. A handle protected from closing makes CloseHandle
// fail.
TEST(OutputFile, FailedCloseIsAWriteFailure) {
    testutil::TempDir dir;
    auto file = CreateOutputFile((dir.path() / "collection.txt").string());
    ASSERT_TRUE(file.has_value()) << file.error().text;
    const HANDLE h = reinterpret_cast<HANDLE>(file->handle());
    ASSERT_TRUE(SetHandleInformation(h, HANDLE_FLAG_PROTECT_FROM_CLOSE, HANDLE_FLAG_PROTECT_FROM_CLOSE));
    const auto err = CloseOutputFile(*file, "collection.txt");
    SetHandleInformation(h, HANDLE_FLAG_PROTECT_FROM_CLOSE, 0);
    CloseHandle(h);
    ASSERT_TRUE(err.has_value());
    EXPECT_TRUE(err->text.starts_with("write collection.txt: ") && err->text.size() > 22) << err->text;
}

}  // namespace
}  // namespace platform
