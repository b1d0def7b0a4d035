#include <gtest/gtest.h>

#include "hostinfo/process.h"
#include "hostinfo/program_search.h"

namespace hostinfo {
namespace {

using Dirs = std::vector<std::string>;

TEST(SearchDirectories, DropsEmptyAndRelativeEntries) {
    EXPECT_EQ(searchDirectories("/usr/bin::.:bin:/opt/x/:", PathStyle::Posix), (Dirs{"/usr/bin", "/opt/x/"}));
    EXPECT_EQ(searchDirectories("", PathStyle::Posix), Dirs{});
    EXPECT_EQ(
        searchDirectories(R"(C:\Windows\System32;;.;tools;\\srv\share\bin;D:/x;E:rel;\rooted)", PathStyle::Windows),
        (Dirs{R"(C:\Windows\System32)", R"(\\srv\share\bin)", "D:/x"}));
}

TEST(PathExtensions, DefaultsAndNormalisation) {
    EXPECT_EQ(pathExtensions(std::nullopt), (Dirs{".com", ".exe", ".bat", ".cmd"}));
    EXPECT_EQ(pathExtensions(".COM;.EXE;;BAT;.Ps1"), (Dirs{".com", ".exe", ".bat", ".ps1"}));
    EXPECT_EQ(pathExtensions(""), (Dirs{".com", ".exe", ".bat", ".cmd"}));
}

TEST(WindowsCandidateNames, TriesEachExtension) {
    const Dirs exts = {".com", ".exe"};
    EXPECT_EQ(windowsCandidateNames("powershell", exts), (Dirs{"powershell.com", "powershell.exe"}));
    EXPECT_EQ(windowsCandidateNames("powershell.EXE", exts),
              (Dirs{"powershell.EXE", "powershell.EXE.com", "powershell.EXE.exe"}));
}

TEST(NotFoundText, NamesTheSearchPathVariable) {
    EXPECT_EQ(notFoundText("powershell", PathStyle::Posix), "exec: \"powershell\": executable file not found in $PATH");
    EXPECT_EQ(notFoundText("powershell", PathStyle::Windows),
              "exec: \"powershell\": executable file not found in %PATH%");
}

TEST(ExitStatusText, DecimalBelow0x10000ThenHex) {
    EXPECT_EQ(exitStatusText(1), "exit status 1");
    EXPECT_EQ(exitStatusText(255), "exit status 255");
    EXPECT_EQ(exitStatusText(0xFFFF), "exit status 65535");
    EXPECT_EQ(exitStatusText(0x10000), "exit status 0x10000");
    EXPECT_EQ(exitStatusText(0xC0000005), "exit status 0xc0000005");
    EXPECT_EQ(exitStatusText(0xFFFFFFFF), "exit status 0xffffffff");
}

}  // namespace
}  // namespace hostinfo
