#include <gtest/gtest.h>

#include "platform/program_search.h"

namespace platform {
namespace {

using Dirs = std::vector<std::string>;

TEST(SearchDirectories, DropsEmptyAndRelativeEntries) {
    EXPECT_EQ(searchDirectories("/usr/bin::.:bin:/opt/x/:", PathStyle::Posix), (Dirs{"/usr/bin", "/opt/x/"}));
    EXPECT_EQ(searchDirectories("", PathStyle::Posix), Dirs{});
    EXPECT_EQ(
        searchDirectories(R"(C:\Windows\System32;;.;tools;\\srv\share\bin;D:/x;E:rel;\rooted)", PathStyle::Windows),
        (Dirs{R"(C:\Windows\System32)", R"(\\srv\share\bin)", "D:/x"}));
}

// Installers write entries in double quotes, and cmd.exe honours them.
TEST(SearchDirectories, QuotedWindowsEntries) {
    struct Case {
        const char* name;
        const char* path;
        Dirs want;
    };
    const Case cases[] = {
        {"quotes removed", R"("C:\Program Files\Tools";C:\Windows)", {R"(C:\Program Files\Tools)", R"(C:\Windows)"}},
        {"semicolon inside quotes is part of the name", R"("C:\a;b";D:\c)", {R"(C:\a;b)", R"(D:\c)"}},
        {"quotes in the middle of an entry", R"(C:\"Program Files"\x)", {R"(C:\Program Files\x)"}},
        {"quoted relative entries still skipped", R"(".";"tools";"";"C:\ok")", {R"(C:\ok)"}},
        {"an unclosed quote runs to the end", R"(C:\x;"C:\y;z)", {R"(C:\x)", R"(C:\y;z)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(searchDirectories(c.path, PathStyle::Windows), c.want);
    }
    // POSIX has no quoting: a quoted entry is relative, so skipped.
    EXPECT_EQ(searchDirectories(R"("/usr/bin":/bin)", PathStyle::Posix), Dirs{"/bin"});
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

}  // namespace
}  // namespace platform
