// The output file's check where Wine cannot show it: Wine follows a Unix
// symbolic link as the file it names and has no devices or pipes by that
// name, so GetFileType and GetFileInformationByHandle are replaced at link
// time (GNU ld's --wrap of their import pointers, see tests/CMakeLists.txt)
// and report what a Windows host would. Each fake calls the real function
// unless a test asks otherwise.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <optional>

#include "link_time_doubles.h"
#include "platform/output_file.h"
#include "platform/system_message.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct Fakes {
    std::optional<DWORD> fileType;        // GetFileType's answer
    DWORD fileTypeError = ERROR_SUCCESS;  // and the last error it leaves
    DWORD extraAttributes = 0;            // added to GetFileInformationByHandle's attributes
    DWORD informationError = 0;           // GetFileInformationByHandle fails with it
};
Fakes fakes;

class OutputFileOnWindows : public ::testing::Test {
protected:
    void TearDown() override { fakes = {}; }

    // Opens collection.txt over a file that holds "old contents" and checks
    // that the refusal left it as it was.
    std::string refusal() {
        const fs::path path = dir.path() / "collection.txt";
        testutil::writeFile(path, "old contents");
        const testutil::FileState before = testutil::stateOf(path);
        auto file = platform::CreateOutputFile(path.string());
        fakes = {};
        EXPECT_EQ(testutil::stateOf(path), before);
        if (file) return "opened";
        return file.error().text.substr(path.string().size() + 7);
    }

    testutil::TempDir dir;
};

// A symbolic link, a junction or any other reparse point, opened as itself.
TEST_F(OutputFileOnWindows, RefusesAReparsePoint) {
    fakes.extraAttributes = FILE_ATTRIBUTE_REPARSE_POINT;
    EXPECT_EQ(refusal(), "is a symbolic link or junction");
}

TEST_F(OutputFileOnWindows, RefusesWhatIsNotOnADisk) {
    for (const DWORD type : {FILE_TYPE_CHAR, FILE_TYPE_PIPE, FILE_TYPE_REMOTE}) {
        fakes.fileType = type;
        EXPECT_EQ(refusal(), "is not a regular file") << "file type " << type;
    }
    // Unknown is a type of its own while no error comes with it.
    fakes.fileType = FILE_TYPE_UNKNOWN;
    EXPECT_EQ(refusal(), "is not a regular file");
}

// A file that cannot be described is not truncated either.
TEST_F(OutputFileOnWindows, RefusesWhatItCannotDescribe) {
    fakes.informationError = ERROR_INVALID_FUNCTION;
    EXPECT_EQ(refusal(), platform::SystemMessage(ERROR_INVALID_FUNCTION));
    fakes.fileType = FILE_TYPE_UNKNOWN;
    fakes.fileTypeError = ERROR_INVALID_HANDLE;
    EXPECT_EQ(refusal(), platform::SystemMessage(ERROR_INVALID_HANDLE));
}

}  // namespace

extern "C" {
extern decltype(&GetFileType) REAL(GetFileType);
extern decltype(&GetFileInformationByHandle) REAL(GetFileInformationByHandle);
}

namespace {

DWORD WINAPI fakeGetFileType(HANDLE h) {
    if (fakes.fileType) {
        SetLastError(fakes.fileTypeError);
        return *fakes.fileType;
    }
    return REAL(GetFileType)(h);
}

BOOL WINAPI fakeGetFileInformationByHandle(HANDLE h, LPBY_HANDLE_FILE_INFORMATION info) {
    if (fakes.informationError != 0) {
        SetLastError(fakes.informationError);
        return FALSE;
    }
    const BOOL ok = REAL(GetFileInformationByHandle)(h, info);
    if (ok) info->dwFileAttributes |= fakes.extraAttributes;
    return ok;
}

}  // namespace

extern "C" {
decltype(&GetFileType) WRAP(GetFileType) = fakeGetFileType;
decltype(&GetFileInformationByHandle) WRAP(GetFileInformationByHandle) = fakeGetFileInformationByHandle;
}
