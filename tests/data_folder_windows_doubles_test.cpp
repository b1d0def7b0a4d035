// The data folder as the package makes it and collection-task checks it,
// where Wine cannot show it: Wine keeps no security descriptor (it makes
// one up from the Unix mode, owned by the account it runs as) and shows no
// reparse points. GetSecurityInfo answers what a test gives it, as SDDL;
// CreateDirectoryW and CreateFileW are watched for what they are given;
// GetFileInformationByHandle can add a reparse point (GNU ld's --wrap of
// their import pointers, see tests/CMakeLists.txt). Each calls the real
// function unless a test asks otherwise; the files and folders are real.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h:
#include <aclapi.h>
#include <sddl.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cmd/collection-task/data_folder_rules.h"
#include "create_through.h"
#include "link_time_doubles.h"
#include "platform/data_folder.h"
#include "security_answers.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The package's, stated here rather than taken from the code under test.
constexpr const wchar_t* kPackage = L"O:BAG:SYD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;RC;;;OW)";
constexpr const wchar_t* kUserOwned = L"O:S-1-5-21-1-2-3-1001D:AI(A;OICIID;FA;;;SY)(A;OICIID;0x1301bf;;;BU)";
constexpr const wchar_t* kInherited = L"O:BAD:AI(A;OICIID;FA;;;SY)(A;OICIID;FA;;;BA)(A;OICIID;0x1200a9;;;BU)";

// collection-task's rules, as the program gives them.
const platform::DataFolderRules kRules{task::kDataFolderSecurity, task::DataFolderSecurityRefusal, task::OwnerRefusal,
                                       task::MovedAsideName};

struct Fakes {
    // GetSecurityInfo's answers, one a call (the last one again after the
    // end); none: the real one.
    std::vector<std::wstring> security;
    int securityCalls = 0;
    DWORD extraAttributes = 0;  // added to GetFileInformationByHandle's attributes
    int extraFromCall = 1;      // from its call number this on
    int extraUntilCall = 1000;  // up to this one
    int informationCalls = 0;
    // What CreateDirectoryW was given, as SDDL ("" without attributes).
    std::vector<std::wstring> madeWith;
    // What CreateFileW was given for a name ending in `watched`.
    std::wstring watched;
    std::optional<DWORD> shareMode;
    DWORD flags = 0;
};
Fakes fakes;

class DataFolder : public ::testing::Test {
protected:
    void TearDown() override { fakes = {}; }

    fs::path folder() const { return dir.path() / "collection"; }
    fs::path record() const { return folder() / "collection.txt"; }
    std::vector<fs::path> movedAside(const fs::path& in) const {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(in)) {
            const std::string name = e.path().filename().string();
            if (name.starts_with("collection.") && name.ends_with(".moved")) out.push_back(e.path());
        }
        return out;
    }
    static std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    testutil::TempDir dir;
};

// A first install: the folder is made with the package's owner and ACL from
// the first moment, never with what it would inherit.
TEST_F(DataFolder, IsMadeWithThePackagesSecurity) {
    const platform::Prepared prepared = platform::PrepareDataFolder(folder().string(), "collection.txt", kRules);
    EXPECT_FALSE(prepared.failed.has_value()) << prepared.failed->text;
    EXPECT_EQ(prepared.done, "Made the folder " + folder().string() + ".");
    ASSERT_EQ(fakes.madeWith.size(), 1u);
    EXPECT_EQ(fakes.madeWith[0], kPackage);
    EXPECT_TRUE(fs::is_directory(folder()));
}

// An upgrade or repair over the package's own folder and a good record
// keeps both, the record byte for byte.
TEST_F(DataFolder, KeepsThePackagesFolderAndAGoodRecord) {
    fs::create_directory(folder());
    testutil::writeFile(record(), "{\"record\": 1}");
    fakes.security = {kPackage, L"O:SYD:(A;;FA;;;SY)"};
    const platform::Prepared prepared = platform::PrepareDataFolder(folder().string(), "collection.txt", kRules);
    EXPECT_FALSE(prepared.failed.has_value()) << prepared.failed->text;
    EXPECT_EQ(prepared.done,
              "Kept the folder " + folder().string() + ", the package's. Kept " + record().string() + ".");
    EXPECT_EQ(read(record()), "{\"record\": 1}");
    EXPECT_TRUE(fakes.madeWith.empty());
}

// A folder the package did not make (a user's, or ProgramData's inherited
// ACL), with what it holds, goes aside whole, as itself; the package's is
// made in its place. Nothing is deleted.
TEST_F(DataFolder, MovesAsideAFolderThatIsNotThePackages) {
    for (const wchar_t* security : {kUserOwned, kInherited}) {
        SCOPED_TRACE(fs::path(security).string());
        fs::create_directories(folder() / "sub");
        testutil::writeFile(folder() / "version.dll", "planted");
        testutil::writeFile(record(), "forged");
        fakes = {};
        fakes.security = {security};
        const platform::Prepared prepared = platform::PrepareDataFolder(folder().string(), "collection.txt", kRules);
        EXPECT_FALSE(prepared.failed.has_value()) << prepared.failed->text;
        const auto moved = movedAside(dir.path());
        ASSERT_EQ(moved.size(), 1u);
        EXPECT_EQ(moved[0].filename().string().size(), std::string("collection.").size() + 32 + 6);
        EXPECT_EQ(read(moved[0] / "version.dll"), "planted");
        EXPECT_EQ(read(moved[0] / "collection.txt"), "forged");
        EXPECT_TRUE(fs::is_directory(moved[0] / "sub"));
        EXPECT_TRUE(prepared.done.starts_with("Moved a folder the package did not make (it ")) << prepared.done;
        EXPECT_NE(prepared.done.find(" to " + moved[0].string() + ". Made the folder " + folder().string() + "."),
                  std::string::npos)
            << prepared.done;
        ASSERT_EQ(fakes.madeWith.size(), 1u);
        EXPECT_EQ(fakes.madeWith[0], kPackage);
        EXPECT_TRUE(fs::is_empty(folder()));
        fs::remove_all(moved[0]);
        fs::remove_all(folder());
    }
}

// A file or a reparse point (a junction, a symbolic link: Windows opens
// them as themselves) in the folder's place goes aside as itself.
TEST_F(DataFolder, MovesAsideAFileOrALinkAsItself) {
    testutil::writeFile(folder(), "a file");
    platform::Prepared prepared = platform::PrepareDataFolder(folder().string(), "collection.txt", kRules);
    EXPECT_FALSE(prepared.failed.has_value()) << prepared.failed->text;
    auto moved = movedAside(dir.path());
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(read(moved[0]), "a file");
    EXPECT_TRUE(prepared.done.starts_with("Moved a file the package did not make (it is not a folder) from "));
    fs::remove(moved[0]);
    fs::remove(folder());

    fs::create_directory(folder());
    fakes = {};
    fakes.extraAttributes = FILE_ATTRIBUTE_REPARSE_POINT;
    fakes.extraUntilCall = 2;  // the look at what stood there, and its open to be moved
    prepared = platform::PrepareDataFolder(folder().string(), "collection.txt", kRules);
    EXPECT_FALSE(prepared.failed.has_value()) << prepared.failed->text;
    EXPECT_TRUE(prepared.done.starts_with("Moved a link the package did not make (it is a symbolic link or junction)"))
        << prepared.done;
    EXPECT_EQ(movedAside(dir.path()).size(), 1u);
}

// A record in the package's folder that SYSTEM may not trust (another
// owner, a second name, a folder) goes aside beside it.
TEST_F(DataFolder, MovesAsideARecordItMayNotTrust) {
    struct Case {
        const char* name;
        std::vector<std::wstring> security;
        bool hardLink;
        bool folder;
        const char* why;
    };
    const Case cases[] = {
        {"owned by a user",
         {kPackage, kUserOwned},
         false,
         false,
         "is owned by S-1-5-21-1-2-3-1001, not by SYSTEM or Administrators"},
        {"a second name", {kPackage, L"O:SYD:"}, true, false, "is a hard link (the file has 2 names)"},
        {"a folder", {kPackage, L"O:SYD:"}, false, true, "is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directory(folder());
        if (c.folder) {
            fs::create_directory(record());
            testutil::writeFile(record() / "inside", "kept");
        } else {
            testutil::writeFile(record(), "forged");
        }
        if (c.hardLink) {
            ASSERT_TRUE(CreateHardLinkW((dir.path() / "other").wstring().c_str(), record().wstring().c_str(), nullptr));
        }
        fakes = {};
        fakes.security = c.security;
        const platform::Prepared prepared = platform::PrepareDataFolder(folder().string(), "collection.txt", kRules);
        EXPECT_FALSE(prepared.failed.has_value()) << prepared.failed->text;
        EXPECT_FALSE(fs::exists(record()));
        const auto moved = movedAside(folder());
        ASSERT_EQ(moved.size(), 1u);
        EXPECT_EQ(c.folder ? read(moved[0] / "inside") : read(moved[0]), c.folder ? "kept" : "forged");
        EXPECT_NE(prepared.done.find(std::string("(it ") + c.why + ") from " + record().string()), std::string::npos)
            << prepared.done;
        fs::remove_all(dir.path() / "other");
        fs::remove_all(folder());
    }
}

// A folder another program holds open: with deletion shared it goes aside,
// and the holder's handle is to the folder moved aside, not the data
// folder; without, the install fails saying so, and nothing is changed.
TEST_F(DataFolder, AFolderHeldOpenIsMovedAsideOrFailsTheInstall) {
    fs::create_directory(folder());
    testutil::writeFile(folder() / "planted", "x");
    HANDLE held =
        CreateFileW(folder().wstring().c_str(), FILE_LIST_DIRECTORY | WRITE_DAC, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    platform::Prepared prepared = platform::PrepareDataFolder(folder().string(), "collection.txt", kRules);
    CloseHandle(held);
    ASSERT_TRUE(prepared.failed.has_value());
    EXPECT_TRUE(prepared.failed->text.starts_with(
        folder().string() +
        ": is held open by another program that does not share its deletion, so it cannot be "
        "moved aside: "))
        << prepared.failed->text;
    EXPECT_EQ(read(folder() / "planted"), "x");
    EXPECT_TRUE(movedAside(dir.path()).empty());

    held = CreateFileW(folder().wstring().c_str(), FILE_LIST_DIRECTORY | WRITE_DAC,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    prepared = platform::PrepareDataFolder(folder().string(), "collection.txt", kRules);
    EXPECT_FALSE(prepared.failed.has_value()) << prepared.failed->text;
    const auto moved = movedAside(dir.path());
    ASSERT_EQ(moved.size(), 1u);
    // A file made through the kept handle lands in the folder moved aside.
    const bool made = CreateThrough(held, L"through-the-handle");
    CloseHandle(held);
    EXPECT_TRUE(made);
    EXPECT_TRUE(fs::exists(moved[0] / "through-the-handle"));
    EXPECT_TRUE(fs::is_empty(folder()));
}

// An upgrade or repair while a run goes on: the run holds the folder, and
// collection.exe its file, neither sharing its deletion; both are kept.
TEST_F(DataFolder, AnUpgradeDuringARunKeepsWhatTheRunHolds) {
    fs::create_directory(folder());
    testutil::writeFile(record(), "being written");
    fakes.security = {kPackage};
    auto held = platform::HoldDataFolder(folder().string(), kRules);
    ASSERT_TRUE(held.has_value()) << held.error().text;
    HANDLE writing = CreateFileW(record().wstring().c_str(), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(writing, INVALID_HANDLE_VALUE);
    fakes.security = {kPackage, L"O:SYD:"};
    fakes.securityCalls = 0;
    const platform::Prepared prepared = platform::PrepareDataFolder(folder().string(), "collection.txt", kRules);
    CloseHandle(writing);
    EXPECT_FALSE(prepared.failed.has_value()) << prepared.failed->text;
    EXPECT_EQ(prepared.done,
              "Kept the folder " + folder().string() + ", the package's. Kept " + record().string() + ".");
    EXPECT_EQ(read(record()), "being written");
}

// The run holds the folder as itself, never through a link, and shares it
// for reading and writing only: nobody may delete, rename or replace it
// while the run goes on (the test of a move under Wine cannot tell: Wine
// refuses to move a folder a process runs in anyway).
TEST_F(DataFolder, TheRunHoldsTheFolderUnsharedForDeletion) {
    fs::create_directory(folder());
    fakes.security = {kPackage};
    fakes.watched = L"collection";
    const auto held = platform::HoldDataFolder(folder().string(), kRules);
    ASSERT_TRUE(held.has_value()) << held.error().text;
    EXPECT_EQ(fakes.shareMode, std::optional<DWORD>(FILE_SHARE_READ | FILE_SHARE_WRITE));
    EXPECT_NE(fakes.flags & FILE_FLAG_OPEN_REPARSE_POINT, 0u);
}

// Every run holds the folder only when it is still the package's.
TEST_F(DataFolder, TheRunHoldsOnlyThePackagesFolder) {
    fs::create_directory(folder());
    fakes.security = {kPackage};
    EXPECT_TRUE(platform::HoldDataFolder(folder().string(), kRules).has_value());
    for (const auto& [security, why] :
         {std::pair{kUserOwned, ": is owned by S-1-5-21-1-2-3-1001, not by SYSTEM or Administrators"},
          std::pair{kInherited, ": inherits access from the folder above it"}}) {
        fakes = {};
        fakes.security = {security};
        const auto refused = platform::HoldDataFolder(folder().string(), kRules);
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error().text, folder().string() + why);
    }
    fakes = {};
    fakes.security = {kPackage};
    fakes.extraAttributes = FILE_ATTRIBUTE_REPARSE_POINT;
    const auto link = platform::HoldDataFolder(folder().string(), kRules);
    ASSERT_FALSE(link.has_value());
    EXPECT_EQ(link.error().text, folder().string() + ": is a symbolic link or junction");
    fakes = {};
    testutil::writeFile(dir.path() / "file", "x");
    fakes.security = {kPackage};
    const auto file = platform::HoldDataFolder((dir.path() / "file").string(), kRules);
    ASSERT_FALSE(file.has_value());
    EXPECT_EQ(file.error().text, (dir.path() / "file").string() + ": is not a folder");
}

// The record before a run, and as the push reads it: nothing there, or a
// plain file of one name owned by SYSTEM or Administrators.
TEST_F(DataFolder, TheRecordIsCheckedBeforeTheRunAndAsItIsRead) {
    fs::create_directory(folder());
    EXPECT_EQ(platform::CheckRecord(record().string(), kRules), std::nullopt);
    testutil::writeFile(record(), "the run's");
    fakes.security = {L"O:SYD:(A;;FA;;;SY)"};
    EXPECT_EQ(platform::CheckRecord(record().string(), kRules), std::nullopt);
    const auto bytes = platform::ReadRecord(record().string(), 100, kRules);
    ASSERT_TRUE(bytes.has_value()) << bytes.error().text;
    EXPECT_EQ(*bytes, "the run's");

    fakes = {};
    fakes.security = {kUserOwned};
    const std::string userOwned =
        record().string() + ": is owned by S-1-5-21-1-2-3-1001, not by SYSTEM or Administrators";
    EXPECT_EQ(platform::CheckRecord(record().string(), kRules)->text, userOwned);
    EXPECT_EQ(platform::ReadRecord(record().string(), 100, kRules).error().text, userOwned);

    fakes = {};
    ASSERT_TRUE(CreateHardLinkW((dir.path() / "other").wstring().c_str(), record().wstring().c_str(), nullptr));
    fakes.security = {L"O:SYD:"};
    const std::string twoNames = record().string() + ": is a hard link (the file has 2 names)";
    EXPECT_EQ(platform::CheckRecord(record().string(), kRules)->text, twoNames);
    EXPECT_EQ(platform::ReadRecord(record().string(), 100, kRules).error().text, twoNames);
    fs::remove(dir.path() / "other");

    fakes = {};
    fakes.security = {L"O:SYD:"};
    fakes.extraAttributes = FILE_ATTRIBUTE_REPARSE_POINT;
    EXPECT_EQ(platform::CheckRecord(record().string(), kRules)->text,
              record().string() + ": is a symbolic link or junction");
    EXPECT_EQ(platform::ReadRecord(record().string(), 100, kRules).error().text,
              record().string() + ": is a symbolic link or junction");
    fakes = {};
    fakes.security = {L"O:SYD:"};
    EXPECT_EQ(platform::ReadRecord(record().string(), 8, kRules).error().text,
              record().string() + ": larger than 8 bytes");
    EXPECT_TRUE(platform::ReadRecord(record().string(), 9, kRules).has_value());
}

// The push opens the record once, as itself, shared for reading only: a
// file another program holds open for writing is never read.
TEST_F(DataFolder, ThePushReadsTheRecordNobodyCanWrite) {
    fs::create_directory(folder());
    testutil::writeFile(record(), "the run's");
    fakes.security = {L"O:SYD:"};
    fakes.watched = L"collection.txt";
    ASSERT_TRUE(platform::ReadRecord(record().string(), 100, kRules).has_value());
    EXPECT_EQ(fakes.shareMode, std::optional<DWORD>(FILE_SHARE_READ));
    EXPECT_NE(fakes.flags & FILE_FLAG_OPEN_REPARSE_POINT, 0u);

    HANDLE writer = CreateFileW(record().wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    const auto bytes = platform::ReadRecord(record().string(), 100, kRules);
    CloseHandle(writer);
    ASSERT_FALSE(bytes.has_value());
    EXPECT_TRUE(bytes.error().text.starts_with(record().string() + ": ")) << bytes.error().text;
}

// The run's temporary folder: made with the package's security, what a
// stopped run left there gone first, and gone whole after the run.
TEST_F(DataFolder, TheTemporaryFolderIsTheRunsOwn) {
    const fs::path temp = dir.path() / "temp";
    fs::create_directories(temp / "a" / "b");
    testutil::writeFile(temp / "a" / "b" / "left", "x");
    testutil::writeFile(temp / "left", "x");
    SetFileAttributesW((temp / "left").wstring().c_str(), FILE_ATTRIBUTE_READONLY);
    const auto made = platform::MakeTempFolder(temp.string(), task::kDataFolderSecurity);
    EXPECT_FALSE(made.has_value()) << made->text;
    EXPECT_TRUE(fs::is_directory(temp));
    EXPECT_TRUE(fs::is_empty(temp));
    ASSERT_EQ(fakes.madeWith.size(), 1u);
    EXPECT_EQ(fakes.madeWith[0], kPackage);
    testutil::writeFile(temp / "__PSScriptPolicyTest_x.ps1", "x");
    EXPECT_EQ(platform::RemoveTempFolder(temp.string()), std::nullopt);
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_EQ(platform::RemoveTempFolder(temp.string()), std::nullopt);
}

// Every folder along a drive-path share is opened as itself: a junction or
// symbolic link among them refuses the copy.
TEST_F(DataFolder, AShareWithALinkAmongItsFoldersIsRefused) {
    fs::create_directories(dir.path() / "a" / "b");
    const std::string share = (dir.path() / "a" / "b").string();
    std::size_t along = 0;
    {
        const auto held = platform::HoldFolders(task::ShareFoldersAlong(share));
        ASSERT_TRUE(held.has_value()) << held.error().text;
        along = held->size();
    }
    EXPECT_GE(along, 3u);
    // The folder one above the share a junction.
    fakes = {};
    fakes.extraAttributes = FILE_ATTRIBUTE_REPARSE_POINT;
    fakes.extraFromCall = fakes.extraUntilCall = static_cast<int>(along) - 1;
    const auto refused = platform::HoldFolders(task::ShareFoldersAlong(share));
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().text, (dir.path() / "a").string() + ": is a symbolic link or junction");
    fakes = {};
    EXPECT_TRUE(platform::HoldFolders(task::ShareFoldersAlong("\\\\srv\\drop\\a")).value().empty());
}

}  // namespace

extern "C" {
extern decltype(&GetSecurityInfo) REAL(GetSecurityInfo);
extern decltype(&CreateDirectoryW) REAL(CreateDirectoryW);
extern decltype(&CreateFileW) REAL(CreateFileW);
extern decltype(&GetFileInformationByHandle) REAL(GetFileInformationByHandle);
}

namespace {

DWORD WINAPI fakeGetSecurityInfo(HANDLE h, SE_OBJECT_TYPE type, SECURITY_INFORMATION what, PSID* owner, PSID* group,
                                 PACL* dacl, PACL* sacl, PSECURITY_DESCRIPTOR* sd) {
    if (fakes.security.empty()) return REAL(GetSecurityInfo)(h, type, what, owner, group, dacl, sacl, sd);
    const std::size_t at =
        std::min<std::size_t>(static_cast<std::size_t>(fakes.securityCalls++), fakes.security.size() - 1);
    return AnswerSecurity(fakes.security[at].c_str(), owner, group, dacl, sacl, sd);
}

BOOL WINAPI fakeCreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES attributes) {
    std::wstring made;
    if (attributes != nullptr && attributes->lpSecurityDescriptor != nullptr) {
        LPWSTR text = nullptr;
        ConvertSecurityDescriptorToStringSecurityDescriptorW(
            attributes->lpSecurityDescriptor, SDDL_REVISION_1,
            OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &text, nullptr);
        made = text != nullptr ? text : L"?";
        LocalFree(text);
        if (attributes->bInheritHandle) made += L" inherited";
    }
    fakes.madeWith.push_back(made);
    return REAL(CreateDirectoryW)(path, attributes);
}

HANDLE WINAPI fakeCreateFileW(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES attributes,
                              DWORD disposition, DWORD flags, HANDLE tmpl) {
    if (!fakes.watched.empty() && std::wstring_view(name).ends_with(fakes.watched)) {
        fakes.shareMode = share;
        fakes.flags = flags;
    }
    return REAL(CreateFileW)(name, access, share, attributes, disposition, flags, tmpl);
}

BOOL WINAPI fakeGetFileInformationByHandle(HANDLE h, LPBY_HANDLE_FILE_INFORMATION info) {
    const BOOL ok = REAL(GetFileInformationByHandle)(h, info);
    const int call = ++fakes.informationCalls;
    if (ok && call >= fakes.extraFromCall && call <= fakes.extraUntilCall)
        info->dwFileAttributes |= fakes.extraAttributes;
    return ok;
}

}  // namespace

extern "C" {
decltype(&GetSecurityInfo) WRAP(GetSecurityInfo) = fakeGetSecurityInfo;
decltype(&CreateDirectoryW) WRAP(CreateDirectoryW) = fakeCreateDirectoryW;
decltype(&CreateFileW) WRAP(CreateFileW) = fakeCreateFileW;
decltype(&GetFileInformationByHandle) WRAP(GetFileInformationByHandle) = fakeGetFileInformationByHandle;
}
