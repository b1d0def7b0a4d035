// The folder of untrusted files where Wine cannot show it: Wine shows no
// reparse points (a Unix link is the file it names), no devices by a file's
// name, and never fails an enumeration halfway. The find calls and the
// handle's description are replaced at link time (GNU ld's --wrap of their
// import pointers, see tests/CMakeLists.txt) and report what a Windows host
// would. Each fake calls the real function unless a test asks otherwise.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>

#include "link_time_doubles.h"
#include "platform/folder.h"
#include "platform/system_message.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct Fakes {
    std::wstring marked;  // the entry whose found attributes gain `foundAttributes`
    DWORD foundAttributes = 0;
    DWORD nextError = 0;            // FindNextFileW fails with it at once
    std::optional<DWORD> fileType;  // GetFileType's answer
    DWORD extraAttributes = 0;      // added to GetFileInformationByHandle's attributes
    int extraFromCall = 1;          // from its call number this on (1, the first)
    int informationCalls = 0;
    std::uint64_t reportedSize = 0;  // GetFileInformationByHandle's size, when not 0
    int busyOpens = 0;               // CreateFileW fails this many times with a sharing violation
    int opens = 0;
    DWORD openFlags = 0;  // the last CreateFileW's
};
Fakes fakes;

class FolderOnWindows : public ::testing::Test {
protected:
    void TearDown() override { fakes = {}; }

    const platform::FolderEntry* entry(const std::vector<platform::FolderEntry>& entries, std::string_view name) {
        for (const auto& e : entries) {
            if (e.name == name) return &e;
        }
        return nullptr;
    }

    std::string readError(const std::string& name, std::size_t limit = 100) {
        std::string out = "left over";
        const auto err = platform::ReadPlainFile(dir.path().string(), name, limit, out);
        fakes = {};
        if (!err) return "read";
        EXPECT_TRUE(out.empty());
        return err->text;
    }

    testutil::TempDir dir;
};

// A symbolic link, a junction or a device in a <host>.txt's place is listed
// as not a plain file; a folder too.
TEST_F(FolderOnWindows, ListsWhatIsNotAPlainFile) {
    testutil::writeFile(dir.path() / "plain.txt", "x");
    testutil::writeFile(dir.path() / "link.txt", "x");
    testutil::writeFile(dir.path() / "device.txt", "x");
    fs::create_directory(dir.path() / "folder.txt");
    for (const auto& [name, attribute] :
         {std::pair{L"link.txt", FILE_ATTRIBUTE_REPARSE_POINT}, std::pair{L"device.txt", FILE_ATTRIBUTE_DEVICE}}) {
        fakes.marked = name;
        fakes.foundAttributes = attribute;
        const auto entries = platform::ListFolder(dir.path().string());
        ASSERT_TRUE(entries.has_value()) << entries.error().text;
        EXPECT_EQ(entries->size(), 4u);
        EXPECT_TRUE(entry(*entries, "plain.txt")->regularFile);
        EXPECT_FALSE(entry(*entries, "folder.txt")->regularFile);
        const std::string marked = name == std::wstring(L"link.txt") ? "link.txt" : "device.txt";
        EXPECT_FALSE(entry(*entries, marked)->regularFile) << marked;
    }
}

// A listing that fails halfway is the folder's error, not a shorter list.
TEST_F(FolderOnWindows, AListingThatFailsIsAnError) {
    testutil::writeFile(dir.path() / "a.txt", "x");
    fakes.nextError = ERROR_NETNAME_DELETED;
    const auto entries = platform::ListFolder(dir.path().string());
    ASSERT_FALSE(entries.has_value());
    EXPECT_EQ(entries.error().text, platform::SystemMessage(ERROR_NETNAME_DELETED));
}

// What was opened is looked at before a byte is read: a reparse point, a
// folder or something not on a disk is refused, and so is a file larger
// than the limit.
TEST_F(FolderOnWindows, ReadsOnlyAPlainFileWithinTheLimit) {
    testutil::writeFile(dir.path() / "a.txt", "0123456789");
    fakes.extraAttributes = FILE_ATTRIBUTE_REPARSE_POINT;
    EXPECT_EQ(readError("a.txt"), "is a symbolic link or junction");
    fakes.extraAttributes = FILE_ATTRIBUTE_DIRECTORY;
    EXPECT_EQ(readError("a.txt"), "is not a regular file");
    for (const DWORD type : {FILE_TYPE_CHAR, FILE_TYPE_PIPE, FILE_TYPE_UNKNOWN}) {
        fakes.fileType = type;
        EXPECT_EQ(readError("a.txt"), "is not a regular file") << "file type " << type;
    }
    fakes.reportedSize = std::uint64_t{1} << 40;
    EXPECT_EQ(readError("a.txt"), "larger than 100 bytes");
    EXPECT_EQ(readError("a.txt", 9), "larger than 9 bytes");
    EXPECT_EQ(readError("a.txt", 10), "read");
}

// A file is opened as itself: a link in its place is what is refused, never
// what it leads to (Wine shows no links: the flag is what can be seen).
TEST_F(FolderOnWindows, AFileIsOpenedAsItself) {
    testutil::writeFile(dir.path() / "a.txt", "x");
    std::string out;
    EXPECT_FALSE(platform::ReadPlainFile(dir.path().string(), "a.txt", 100, out).has_value());
    EXPECT_NE(fakes.openFlags & FILE_FLAG_OPEN_REPARSE_POINT, 0u);
}

// A file another program holds for a moment without sharing it (a virus
// scanner, say) is opened again a few times before it is a bad file; one
// held all along is, with the system's reason, of the kind a caller can
// tell.
TEST_F(FolderOnWindows, AFileHeldForAMomentIsOpenedAgain) {
    testutil::writeFile(dir.path() / "a.txt", "0123456789");
    for (const auto& [busy, read] : {std::pair{1, true}, std::pair{4, true}, std::pair{5, false}}) {
        SCOPED_TRACE(busy);
        fakes.busyOpens = busy;
        std::string out;
        const auto err = platform::ReadPlainFile(dir.path().string(), "a.txt", 100, out);
        EXPECT_EQ(fakes.opens, std::min(busy + 1, 5));
        fakes = {};
        if (read) {
            EXPECT_FALSE(err.has_value()) << err->text;
            EXPECT_EQ(out, "0123456789");
        } else {
            ASSERT_TRUE(err.has_value());
            EXPECT_EQ(err->kind, base::ErrorKind::kBusy);
            EXPECT_EQ(err->text, platform::SystemMessage(ERROR_SHARING_VIOLATION));
        }
    }
}

}  // namespace

extern "C" {
extern decltype(&CreateFileW) REAL(CreateFileW);
extern decltype(&FindFirstFileExW) REAL(FindFirstFileExW);
extern decltype(&FindNextFileW) REAL(FindNextFileW);
extern decltype(&GetFileType) REAL(GetFileType);
extern decltype(&GetFileInformationByHandle) REAL(GetFileInformationByHandle);
}

namespace {

void mark(WIN32_FIND_DATAW* found) {
    if (!fakes.marked.empty() && fakes.marked == found->cFileName) found->dwFileAttributes |= fakes.foundAttributes;
}

HANDLE WINAPI fakeFindFirstFileExW(LPCWSTR name, FINDEX_INFO_LEVELS level, LPVOID data, FINDEX_SEARCH_OPS op,
                                   LPVOID filter, DWORD flags) {
    const HANDLE h = REAL(FindFirstFileExW)(name, level, data, op, filter, flags);
    if (h != INVALID_HANDLE_VALUE) mark(static_cast<WIN32_FIND_DATAW*>(data));
    return h;
}

BOOL WINAPI fakeFindNextFileW(HANDLE h, LPWIN32_FIND_DATAW data) {
    if (fakes.nextError != 0) {
        SetLastError(fakes.nextError);
        return FALSE;
    }
    const BOOL ok = REAL(FindNextFileW)(h, data);
    if (ok) mark(data);
    return ok;
}

HANDLE WINAPI fakeCreateFileW(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES attributes,
                              DWORD disposition, DWORD flags, HANDLE tmpl) {
    fakes.openFlags = flags;
    if (++fakes.opens <= fakes.busyOpens) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return INVALID_HANDLE_VALUE;
    }
    return REAL(CreateFileW)(name, access, share, attributes, disposition, flags, tmpl);
}

DWORD WINAPI fakeGetFileType(HANDLE h) {
    if (fakes.fileType) {
        SetLastError(ERROR_SUCCESS);
        return *fakes.fileType;
    }
    return REAL(GetFileType)(h);
}

BOOL WINAPI fakeGetFileInformationByHandle(HANDLE h, LPBY_HANDLE_FILE_INFORMATION info) {
    const BOOL ok = REAL(GetFileInformationByHandle)(h, info);
    if (ok && ++fakes.informationCalls >= fakes.extraFromCall) {
        info->dwFileAttributes |= fakes.extraAttributes;
    }
    if (ok && fakes.reportedSize != 0) {
        info->nFileSizeHigh = static_cast<DWORD>(fakes.reportedSize >> 32);
        info->nFileSizeLow = static_cast<DWORD>(fakes.reportedSize);
    }
    return ok;
}

}  // namespace

extern "C" {
decltype(&CreateFileW) WRAP(CreateFileW) = fakeCreateFileW;
decltype(&FindFirstFileExW) WRAP(FindFirstFileExW) = fakeFindFirstFileExW;
decltype(&FindNextFileW) WRAP(FindNextFileW) = fakeFindNextFileW;
decltype(&GetFileType) WRAP(GetFileType) = fakeGetFileType;
decltype(&GetFileInformationByHandle) WRAP(GetFileInformationByHandle) = fakeGetFileInformationByHandle;
}
