// The folder of untrusted files on Windows, on a real file system (under
// Wine in CI): a name opened as the listing gave it, and a file's owner
// read with its bytes.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

#include "platform/folder.h"
#include "temp_dir.h"

namespace platform {
namespace {

std::wstring extended(const std::filesystem::path& folder, const std::wstring& name);

// A file made through the \\?\ form, in which a name's trailing dot stays.
void makeFile(const std::filesystem::path& folder, const std::wstring& name, std::string_view bytes) {
    HANDLE h = CreateFileW(extended(folder, name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << GetLastError();
    DWORD wrote = 0;
    ASSERT_TRUE(WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr));
    CloseHandle(h);
}

std::wstring extended(const std::filesystem::path& folder, const std::wstring& name) {
    return L"\\\\?\\" + std::filesystem::absolute(folder).wstring() + L"\\" + name;
}

// A name with a trailing dot is another file than the name without it: the
// listing gives it, and it is read by that name, not as "pc".
TEST(WindowsFolder, ANameIsOpenedAsTheListingGaveIt) {
    testutil::TempDir dir;
    // Only the \\?\ form deletes such a name (the folder's removal would
    // not end while it is there).
    struct Remove {
        std::wstring path;
        ~Remove() { DeleteFileW(path.c_str()); }
    } const remove{extended(dir.path(), L"pc.")};
    makeFile(dir.path(), L"pc", "without the dot");
    makeFile(dir.path(), L"pc.", "with the dot");
    const auto entries = ListFolder(dir.path().string());
    ASSERT_TRUE(entries.has_value()) << entries.error().text;
    const bool listed =
        std::any_of(entries->begin(), entries->end(), [](const FolderEntry& e) { return e.name == "pc."; });
    if (!listed) GTEST_SKIP() << "this file system drops a name's trailing dot";
    std::string bytes;
    ASSERT_FALSE(ReadPlainFile(dir.path().string(), "pc.", 100, bytes).has_value());
    EXPECT_EQ(bytes, "with the dot");
    ASSERT_FALSE(ReadPlainFile(dir.path().string(), "pc", 100, bytes).has_value());
    EXPECT_EQ(bytes, "without the dot");
}

// The owner of a file this process made is the account it runs as.
TEST(WindowsFolder, TheOwnerIsTheAccountThatMadeTheFile) {
    testutil::TempDir dir;
    makeFile(dir.path(), L"pc.txt", "x");
    wchar_t user[256];
    DWORD size = 256;
    ASSERT_TRUE(GetUserNameW(user, &size));
    std::string bytes;
    std::optional<std::string> owner;
    ASSERT_FALSE(ReadPlainFile(dir.path().string(), "pc.txt", 100, bytes, &owner).has_value());
    EXPECT_EQ(bytes, "x");
    ASSERT_TRUE(owner.has_value());
    const std::wstring wide(user);
    const std::string name(wide.begin(), wide.end());  // ASCII here
    EXPECT_TRUE(owner->ends_with("\\" + name)) << *owner << " against " << name;
    owner = "left from before";
    EXPECT_TRUE(ReadPlainFile(dir.path().string(), "missing.txt", 100, bytes, &owner).has_value());
    EXPECT_FALSE(owner.has_value());
}

}  // namespace
}  // namespace platform
