// The folder of untrusted files on POSIX: what each kind of entry is listed
// as, and what reading it gives. The look at each entry (fstatat) is
// replaced at link time (--wrap) where only a double can make it fail: a
// folder that may be listed but not searched (which root always may), an
// entry removed between the listing and the look.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/folder.h"
#include "temp_dir.h"

namespace {

// The name whose look fails, and with what; empty: every look goes through.
std::string gFailingName;
int gFailingErrno = 0;

}  // namespace

extern "C" int __real_fstatat(int dirfd, const char* path, struct stat* st, int flags);
extern "C" int __wrap_fstatat(int dirfd, const char* path, struct stat* st, int flags) {
    if (!gFailingName.empty() && gFailingName == path) {
        errno = gFailingErrno;
        return -1;
    }
    return __real_fstatat(dirfd, path, st, flags);
}

namespace platform {
namespace {

namespace fs = std::filesystem;

const FolderEntry* find(const std::vector<FolderEntry>& entries, std::string_view name) {
    const auto it = std::find_if(entries.begin(), entries.end(), [&](const FolderEntry& e) { return e.name == name; });
    return it == entries.end() ? nullptr : &*it;
}

struct FailingLook {
    FailingLook(std::string name, int error) {
        gFailingName = std::move(name);
        gFailingErrno = error;
    }
    ~FailingLook() { gFailingName.clear(); }
};

TEST(ListFolder, EachKindOfEntry) {
    testutil::TempDir dir;
    testutil::writeFile(dir.path() / "plain.txt", "x");
    fs::create_symlink(dir.path() / "plain.txt", dir.path() / "link.txt");
    fs::create_symlink(dir.path() / "missing", dir.path() / "dangling.txt");
    fs::create_directory(dir.path() / "folder.txt");
    ASSERT_EQ(::mkfifo((dir.path() / "fifo.txt").c_str(), 0600), 0);
    fs::create_symlink("/dev/null", dir.path() / "device.txt");
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir.path() / "plain.txt").c_str(),
                          std::array<timespec, 2>{timespec{0, UTIME_OMIT}, timespec{1'600'000'000, 0}}.data(), 0),
              0);

    const auto entries = ListFolder(dir.path().string());
    ASSERT_TRUE(entries.has_value()) << entries.error().text;
    EXPECT_EQ(entries->size(), 6u);  // no "." or ".."
    const FolderEntry* plain = find(*entries, "plain.txt");
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(plain->regularFile);
    EXPECT_EQ(plain->modified, 1'600'000'000);
    EXPECT_FALSE(plain->error.has_value());
    for (const char* other : {"link.txt", "dangling.txt", "folder.txt", "fifo.txt", "device.txt"}) {
        SCOPED_TRACE(other);
        const FolderEntry* e = find(*entries, other);
        ASSERT_NE(e, nullptr);
        EXPECT_FALSE(e->regularFile);
        EXPECT_FALSE(e->error.has_value());
    }
}

TEST(ListFolder, AnEntryThatCannotBeLookedAtCarriesTheSystemsReason) {
    testutil::TempDir dir;
    testutil::writeFile(dir.path() / "a.txt", "x");
    testutil::writeFile(dir.path() / "b.txt", "x");
    const FailingLook failing("a.txt", EACCES);
    const auto entries = ListFolder(dir.path().string());
    ASSERT_TRUE(entries.has_value());
    const FolderEntry* a = find(*entries, "a.txt");
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(a->regularFile);
    ASSERT_TRUE(a->error.has_value());
    EXPECT_EQ(a->error->text, "permission denied");
    EXPECT_FALSE(a->modified.has_value());
    ASSERT_NE(find(*entries, "b.txt"), nullptr);
    EXPECT_FALSE(find(*entries, "b.txt")->error.has_value());
}

TEST(ListFolder, AnEntryGoneSinceTheListingIsLeftOut) {
    testutil::TempDir dir;
    testutil::writeFile(dir.path() / "gone.txt", "x");
    testutil::writeFile(dir.path() / "kept.txt", "x");
    const FailingLook failing("gone.txt", ENOENT);
    const auto entries = ListFolder(dir.path().string());
    ASSERT_TRUE(entries.has_value());
    EXPECT_EQ(entries->size(), 1u);
    EXPECT_NE(find(*entries, "kept.txt"), nullptr);
}

TEST(ListFolder, AFolderThatCannotBeListed) {
    testutil::TempDir dir;
    testutil::writeFile(dir.path() / "file", "x");
    for (const auto& [path, reason] : {std::pair{dir.path() / "missing", "no such file or directory"},
                                       std::pair{dir.path() / "file", "not a directory"}}) {
        const auto entries = ListFolder(path.string());
        ASSERT_FALSE(entries.has_value());
        EXPECT_EQ(entries.error().text, reason);
    }
}

TEST(ReadPlainFile, ReadsAPlainFileUpToItsLimit) {
    testutil::TempDir dir;
    testutil::writeFile(dir.path() / "ten.txt", "0123456789");
    std::string out;
    EXPECT_EQ(ReadPlainFile(dir.path().string(), "ten.txt", 10, out), std::nullopt);
    EXPECT_EQ(out, "0123456789");
    // The folder given with its separator, as a user may type it.
    EXPECT_EQ(ReadPlainFile(dir.path().string() + "/", "ten.txt", 10, out), std::nullopt);
    EXPECT_EQ(out, "0123456789");
    const auto err = ReadPlainFile(dir.path().string(), "ten.txt", 9, out);
    ASSERT_TRUE(err.has_value());
    EXPECT_EQ(err->text, "larger than 9 bytes");
    EXPECT_EQ(err->kind, base::ErrorKind::kTooLarge);
    // A mounted share shows no writer's account here: no owner, whatever
    // was there before.
    std::optional<std::string> owner = "left from before";
    EXPECT_EQ(ReadPlainFile(dir.path().string(), "ten.txt", 10, out, &owner), std::nullopt);
    EXPECT_FALSE(owner.has_value());
}

// Nothing a link names is read, and a FIFO does not hold the read until a
// writer comes.
TEST(ReadPlainFile, RefusesWhatIsNotAPlainFile) {
    testutil::TempDir dir;
    testutil::writeFile(dir.path() / "plain.txt", "x");
    fs::create_symlink(dir.path() / "plain.txt", dir.path() / "link.txt");
    fs::create_directory(dir.path() / "folder.txt");
    ASSERT_EQ(::mkfifo((dir.path() / "fifo.txt").c_str(), 0600), 0);
    struct Case {
        const char* name;
        const char* reason;
        base::ErrorKind kind;
    };
    const Case cases[] = {
        {"link.txt", "is a symbolic link", base::ErrorKind::kRefused},
        {"folder.txt", "is not a regular file", base::ErrorKind::kRefused},
        {"fifo.txt", "is not a regular file", base::ErrorKind::kRefused},
        {"missing.txt", "no such file or directory", base::ErrorKind::kNotFound},
    };
    for (const auto& [name, reason, kind] : cases) {
        SCOPED_TRACE(name);
        std::string out = "left over";
        const auto err = ReadPlainFile(dir.path().string(), name, 100, out);
        ASSERT_TRUE(err.has_value());
        EXPECT_EQ(err->text, reason);
        EXPECT_EQ(err->kind, kind);
        EXPECT_TRUE(out.empty());
    }
}

// A process started with a standard descriptor closed gets none of 0 to 2
// for a file it opens: the slot is filled with the null device, so nothing
// written to standard output lands in the file.
TEST(ReadPlainFile, NeverTakesAStandardDescriptor) {
    testutil::TempDir dir;
    testutil::writeFile(dir.path() / "a.txt", "bytes");
    const std::string folder = dir.path().string();
    EXPECT_EXIT(
        {
            ::close(0);
            std::string out;
            const bool read = !ReadPlainFile(folder, "a.txt", 100, out) && out == "bytes";
            struct stat st {};
            const bool plugged = ::fstat(0, &st) == 0 && S_ISCHR(st.st_mode);
            _exit(read && plugged ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Looked at on many threads, the entries are the same as on one: each
// with its own kind, time and reason, and the one gone left out.
TEST(ListFolder, ManyThreadsFindWhatOneFinds) {
    testutil::TempDir dir;
    for (int i = 0; i < 300; ++i) testutil::writeFile(dir.path() / ("h" + std::to_string(i) + ".txt"), "x");
    fs::create_directory(dir.path() / "folder.txt");
    testutil::writeFile(dir.path() / "gone.txt", "x");
    const FailingLook failing("gone.txt", ENOENT);
    const auto summary = [&](unsigned threads) {
        auto entries = ListFolder(dir.path().string(), threads);
        EXPECT_TRUE(entries.has_value());
        std::vector<std::string> out;
        for (const FolderEntry& e : *entries) {
            out.push_back(e.name + (e.regularFile ? " file " : " other ") + std::to_string(e.modified.value_or(-1)));
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    const auto one = summary(1);
    EXPECT_EQ(one.size(), 301u);
    EXPECT_EQ(summary(8), one);
}

}  // namespace
}  // namespace platform
