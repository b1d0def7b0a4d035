#include <gtest/gtest.h>

#include "expected_queries.h"
#include "platform/command_line.h"

namespace platform {
namespace {

TEST(QuoteWindowsArgument, Rules) {
    struct Case {
        const char* name;
        std::string_view arg;
        std::string_view want;
    };
    const Case cases[] = {
        {"plain", "-NoProfile", "-NoProfile"},
        {"empty", "", R"("")"},
        {"blank", "a b", R"("a b")"},
        {"tab", "a\tb", "\"a\tb\""},
        {"inner quote", R"(a"b)", R"(a\"b)"},
        {"quote with blank", R"(say "hi")", R"("say \"hi\"")"},
        {"backslashes not before a quote stay", R"(C:\dir\file)", R"(C:\dir\file)"},
        {"backslash run before a quote doubled", R"(a\\"b)", R"(a\\\\\"b)"},
        {"trailing backslashes without blank stay", R"(dir\\)", R"(dir\\)"},
        {"trailing backslashes before the closing quote doubled", R"(a dir\\)", R"("a dir\\\\")"},
        {"other characters unchanged", "a|b&c<d>^%e", "a|b&c<d>^%e"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(quoteWindowsArgument(c.arg), c.want);
    }
}

TEST(WindowsCommandLine, TheTwoQueries) {
    EXPECT_EQ(windowsCommandLine("powershell", expected::kAdapterQuery),
              "powershell -NoProfile -ExecutionPolicy ByPass -Command "
              "\"[Console]::OutputEncoding = [System.Text.Encoding]::UTF8;\" "
              "\"Get-NetAdapter | Select-Object Name, InterfaceDescription,MacAddress,PnPDeviceID | ConvertTo-Json\"");
    EXPECT_EQ(windowsCommandLine("powershell", expected::kUuidQuery),
              "powershell \"Get-CimInstance -ClassName Win32_ComputerSystemProduct | Select-Object -ExpandProperty "
              "UUID\"");
}

}  // namespace
}  // namespace platform
