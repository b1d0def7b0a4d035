// collection-task's rules, which need no system: the drop share it
// writes to, the host's name on it, the environment collection.exe gets and
// the message its record keeps.
#include <gtest/gtest.h>

#include "cmd/collection-task/rules.h"
#include "platform/windows_names.h"

namespace task {
namespace {

using platform::IsDeviceName;

// No refusal is spelled std::nullopt. Several entries are near misses that a stricter check would
// wrongly turn down: con-files, nul2 and COM10 only begin like device names, a.b has its dot
// inside the component, and one trailing backslash is not an empty component.
TEST(ShareRefusal, TakesAbsoluteFolderPaths) {
    for (const char* share : {"\\\\srv\\collect$", "\\\\srv\\collect$\\", "\\\\srv.example.com\\c\\hosts\\2027",
                              "\\\\10.0.0.5\\drop", "D:\\collect", "D:\\collect\\", "z:\\drop share\\a b",
                              "\\\\srv\\caf\xC3\xA9", "D:\\con-files", "D:\\nul2", "D:\\COM10", "D:\\a.b\\c.d"}) {
        EXPECT_EQ(ShareRefusal(share), std::nullopt) << share;
    }
}

// Each reason is compared in full, so rewording a message breaks its rows. Rows with two faults
// also fix which one is reported: the text with both a quote and > gives the quote, D:/collect
// gives the slash and not the missing absolute path, and three leading backslashes give the empty
// component.
TEST(ShareRefusal, RefusesWhatCouldSteerTheWrite) {
    // A null reason marks a path that must be accepted. The byte 1F is refused while 7F is
    // allowed, and a blank is allowed inside a component but not at its end. C2 B9 and C2 B3 are
    // the superscript digits 1 and 3 in UTF-8, which count as port numbers in device names.
    const std::pair<const char*, const char*> cases[] = {
        {"", "is empty"},
        {"\\\\srv\\c\" & (echo x) > f & \"y", "holds a quote"},
        // Expanded by nothing: a folder of that name.
        {"\\\\srv\\c\\%TEMP%", nullptr},
        {"collect", "is not an absolute folder path (\\\\server\\share or X:\\folder)"},
        {"..\\collect", "is not an absolute folder path (\\\\server\\share or X:\\folder)"},
        {"\\collect", "is not an absolute folder path (\\\\server\\share or X:\\folder)"},
        {"D:collect", "is not an absolute folder path (\\\\server\\share or X:\\folder)"},
        {"1:\\collect", "is not an absolute folder path (\\\\server\\share or X:\\folder)"},
        {"D:\\", "is a drive's root, not a folder"},
        {"\\\\srv", "is not a UNC path \\\\server\\share"},
        {"\\\\srv\\", "is not a UNC path \\\\server\\share"},
        {"\\\\?\\D:\\collect", "holds a character a file name cannot hold"},
        {"\\\\.\\pipe\\x", "has a \".\" or \"..\" component"},
        {"\\\\srv\\c\\..\\d", "has a \".\" or \"..\" component"},
        {"D:\\collect\\.\\x", "has a \".\" or \"..\" component"},
        {"D:\\collect\\\\x", "has an empty component"},
        {"\\\\\\srv\\c", "has an empty component"},
        {"D:\\collect.", "has a component that ends in a dot or a blank"},
        {"D:\\collect \\x", "has a component that ends in a dot or a blank"},
        {"D:\\collect\\NUL", "names a device"},
        {"\\\\srv\\c\\com1.txt", "names a device"},
        {"D:\\LPT\xC2\xB9", "names a device"},
        {"D:\\LPT\xC2\xB3", "names a device"},
        {"D:\\a\\COM\xC2\xB3.log", "names a device"},
        {"D:\\coll\x1f", "holds a character a file name cannot hold"},
        {"D:\\coll ect", nullptr},
        {"\\\\srv\\CONOUT$", "names a device"},
        {"D:\\a:b", "holds a colon after the drive"},
        {"D:\\a\\b::$DATA", "holds a colon after the drive"},
        {"D:/collect", "holds a forward slash"},
        {"D:\\coll<ect", "holds a character a file name cannot hold"},
        {"D:\\coll|ect", "holds a character a file name cannot hold"},
        {"D:\\coll*", "holds a character a file name cannot hold"},
        {"D:\\coll\nect", "holds a character a file name cannot hold"},
        {"D:\\coll\x7f", nullptr},
    };
    for (const auto& [share, reason] : cases) {
        SCOPED_TRACE(share);
        const auto refusal = ShareRefusal(share);
        // Tested first because a std::string must not be built from a null pointer, as the other
        // branch would do.
        if (reason == nullptr) {
            EXPECT_EQ(refusal, std::nullopt);
        } else {
            EXPECT_EQ(refusal, std::optional<std::string>(reason));
        }
    }
}

TEST(ShareFolder, DropsOneTrailingBackslash) {
    EXPECT_EQ(ShareFolder("\\\\srv\\c\\"), "\\\\srv\\c");
    EXPECT_EQ(ShareFolder("\\\\srv\\c"), "\\\\srv\\c");
    EXPECT_EQ(ShareFolder("D:\\collect\\"), "D:\\collect");
}

TEST(HostFileOnShare, OneBackslashBeforeTheHostsName) {
    // The share with and without its trailing backslash must give the same path, so neither a
    // doubled nor a missing separator can appear before PC-01.txt.
    EXPECT_EQ(HostFileOnShare("\\\\srv\\c\\", "PC-01"), "\\\\srv\\c\\PC-01.txt");
    EXPECT_EQ(HostFileOnShare("\\\\srv\\c", "PC-01"), "\\\\srv\\c\\PC-01.txt");
    EXPECT_EQ(HostFileOnShare("D:\\collect\\2027\\", "A"), "D:\\collect\\2027\\A.txt");
}

TEST(HostNameRefusal, NetBiosNamesThatAreFileNames) {
    // ABCDEFGHIJKLMNO has 15 characters, the longest name accepted; one more letter is refused
    // below. A dot inside the name is fine.
    for (const char* name : {"PC-001", "A", "WS_42", "HOST.EXAMPLE", "ABCDEFGHIJKLMNO", "X{1}~", "NULL", "COM10"}) {
        EXPECT_EQ(HostNameRefusal(name), std::nullopt) << name;
    }
    // The rule is narrower than the one for folders: a blank and the two bytes of é are refused
    // here but accepted in a share's path. The name .. also ends in a dot, so its row requires the
    // check for only dots to come first.
    const std::pair<const char*, const char*> cases[] = {
        {"", "is not 1 to 15 characters long"},
        {"ABCDEFGHIJKLMNOP", "is not 1 to 15 characters long"},
        {"..", "is only dots"},
        {"PC.", "ends in a dot"},
        {"PC\\1", "holds a character a host's file name cannot hold"},
        {"PC/1", "holds a character a host's file name cannot hold"},
        {"PC:1", "holds a character a host's file name cannot hold"},
        {"PC 1", "holds a character a host's file name cannot hold"},
        {"PC*", "holds a character a host's file name cannot hold"},
        {"PC\"", "holds a character a host's file name cannot hold"},
        {"caf\xC3\xA9", "holds a character a host's file name cannot hold"},
        {"CON", "names a device"},
        {"aux", "names a device"},
        {"Com7", "names a device"},
        {"LPT0", "names a device"},
    };
    for (const auto& [name, reason] : cases)
        EXPECT_EQ(HostNameRefusal(name), std::optional<std::string>(reason)) << name;
}

TEST(IsDeviceName, WithAndWithoutAnExtension) {
    // Case does not matter, and what counts is the part before the first dot: AUX.tar.gz is judged
    // as AUX. COM and LPT need exactly one digit, 0 included, or a superscript one such as C2 B2.
    for (const char* name : {"CON", "con", "PRN.txt", "AUX.tar.gz", "NUL", "COM0", "COM9", "lpt5.log", "CONIN$",
                             "conout$.x", "COM\xC2\xB2"}) {
        EXPECT_TRUE(IsDeviceName(name)) << name;
    }
    // COM has no digit and COM10 has two, so neither is a device. In .CON the part before the
    // first dot is empty.
    for (const char* name : {"CONSOLE", "NULL", "COM", "COM10", "LPT", "xCON", "CON_", "COMx", "", ".CON"}) {
        EXPECT_FALSE(IsDeviceName(name)) << name;
    }
}

TEST(TaskEnvironment, OnlySystemFoldersNothingInherited) {
    // Comparing the whole vector fixes the order too and lets no extra variable in. The entries
    // are sorted by name regardless of case, the order Windows documents for an environment block.
    // SystemDrive is taken from the Windows folder's path.
    EXPECT_EQ(TaskEnvironment("C:\\Windows", "C:\\ProgramData\\collection\\temp"),
              (std::vector<std::string>{
                  "PATH=C:\\Windows\\System32\\WindowsPowerShell\\v1.0;C:\\Windows\\System32;C:\\Windows",
                  "PATHEXT=.COM;.EXE",
                  "PSModulePath=C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\Modules",
                  "SystemDrive=C:",
                  "SystemRoot=C:\\Windows",
                  // The run's own, never C:\\Windows\\Temp, where users may create files.
                  "TEMP=C:\\ProgramData\\collection\\temp",
                  "TMP=C:\\ProgramData\\collection\\temp",
                  "windir=C:\\Windows",
              }));
    // A trailing backslash, as some calls give it, changes nothing.
    EXPECT_EQ(TaskEnvironment("D:\\WINNT\\", "T")[4], "SystemRoot=D:\\WINNT");
}

// The copy's name on the share: the host's file's, 128 random bits and
// ".partial", which the report knows a leftover copy by.
TEST(PartialName, TheTargetAndSixteenRandomBytes) {
    // Keeps the size of each request, so the test sees both how many bytes were asked for and how
    // often.
    std::vector<std::size_t> asked;
    const RandomHexSource random = [&](std::size_t count) -> std::expected<std::string, base::Error> {
        asked.push_back(count);
        std::string hex;
        // Two digits stand for one byte: a request for 16 gives 32 digits, the sequence 0 to f
        // twice.
        for (std::size_t i = 0; i < 2 * count; ++i) hex += "0123456789abcdef"[i % 16];
        return hex;
    };
    const auto name = PartialName("\\\\srv\\drop\\PC-01.txt", random);
    ASSERT_TRUE(name.has_value());
    EXPECT_EQ(*name, "\\\\srv\\drop\\PC-01.txt.0123456789abcdef0123456789abcdef.partial");
    // The braces make a vector with the single element 16, so exactly one request was made.
    EXPECT_EQ(asked, std::vector<std::size_t>{16});
    const RandomHexSource failing = [](std::size_t) -> std::expected<std::string, base::Error> {
        return std::unexpected(base::Error{"BCryptGenRandom: failed"});
    };
    // The source's error comes back with its text unchanged, and no name is made without random
    // digits.
    EXPECT_EQ(PartialName("x.txt", failing).error().text, "BCryptGenRandom: failed");
}

TEST(FirstLine, TheRecordsMessage) {
    EXPECT_EQ(FirstLine("", 100), "");
    EXPECT_EQ(FirstLine("failed to get host interface: x", 100), "failed to get host interface: x");
    EXPECT_EQ(FirstLine("one\r\ntwo", 100), "one");
    EXPECT_EQ(FirstLine("one\ntwo", 100), "one");
    // The tab and the escape byte each become one blank. The rest of the escape sequence, [2J,
    // stays as plain text.
    EXPECT_EQ(FirstLine("a\tb\x1b[2Jc", 100), "a b [2Jc");
    // The literal is split because a hex escape takes in every hex digit after it, and b and c are
    // such digits. The tilde, 7E, is the last character kept as it is.
    EXPECT_EQ(FirstLine("a\x7f"
                        "b\x1f"
                        "c ~",
                        100),
              "a b c ~");
    // The limit counts bytes and applies to the kept text itself, with no mark added for the cut.
    EXPECT_EQ(FirstLine("abcdef", 4), "abcd");
    // Never half a character: "é" is two bytes.
    EXPECT_EQ(FirstLine("abc\xC3\xA9z", 4), "abc");
    // With a limit of 5 both bytes of é fit and only z is dropped; with 4 the cut would fall
    // between them, so it moves back to 3.
    EXPECT_EQ(FirstLine("abc\xC3\xA9z", 5), "abc\xC3\xA9");
}

}  // namespace
}  // namespace task
