#include <gtest/gtest.h>

#include <new>

#include "expected_queries.h"
#include "failing_new.h"
#include "fake_runner.h"
#include "hostinfo/hostinfo.h"
#include "platform/system_message.h"

namespace hostinfo {
namespace {

using fakes::failed;
using fakes::FakeRunner;

// The record keeps its four texts in one block: each reads back as it was
// given, and where one ends counts, not only the bytes.
TEST(WinNic, FourTextsInOneBlock) {
    const WinNic nic("Ethernet", "Intel(R) \xC3\xA9", "", "02-00-00-00-00-01");
    EXPECT_EQ(nic.Name(), "Ethernet");
    EXPECT_EQ(nic.Description(), "Intel(R) \xC3\xA9");
    EXPECT_EQ(nic.PnPDeviceID(), "");
    EXPECT_EQ(nic.MacAddress(), "02-00-00-00-00-01");
    EXPECT_EQ(WinNic(), WinNic("", "", "", ""));
    EXPECT_NE(WinNic("ab", "", "", ""), WinNic("a", "b", "", ""));
    EXPECT_NE(WinNic("", "", "a", ""), WinNic("", "", "", "a"));
    const WinNic copy = nic;
    EXPECT_EQ(copy, nic);
    EXPECT_EQ(copy.MacAddress(), "02-00-00-00-00-01");
}

TEST(GetWindowsInterfaces, RunsTheAdapterQuery) {
    FakeRunner fake;
    fake.replies.push_back(std::string("[]\r\n"));
    auto list = GetWindowsInterfaces(fake.runner());
    ASSERT_TRUE(list.has_value());
    ASSERT_EQ(fake.calls.size(), 1u);
    EXPECT_EQ(fake.calls[0].program, "powershell");
    EXPECT_EQ(fake.calls[0].args, expected::kAdapterQuery);
}

TEST(GetWindowsInterfaces, FailuresArePrefixed) {
    struct Case {
        const char* name;
        std::expected<std::string, base::Error> reply;
        std::string want;
    };
    const Case cases[] = {
        {"query exits non-zero", failed("exit status 1"),
         "[getWindowsInterfaces]: failed to get interface information: exit status 1"},
        {"query not found", failed("exec: \"powershell\": executable file not found in $PATH"),
         "[getWindowsInterfaces]: failed to get interface information: exec: \"powershell\": executable file not "
         "found in $PATH"},
        {"empty output", std::string(),
         "[getWindowsInterfaces]: failed to Unmarshal json: unexpected end of JSON input"},
        {"type mismatch", std::string(R"([{"Name": 1}])"),
         "[getWindowsInterfaces]: failed to Unmarshal json: cannot unmarshal number into field Name of type string"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRunner fake;
        fake.replies.push_back(c.reply);
        auto list = GetWindowsInterfaces(fake.runner());
        ASSERT_FALSE(list.has_value());
        EXPECT_EQ(list.error().text, c.want);
    }
}

// Memory that runs out while the records are decoded fails the decode with
// the system's text for it, instead of ending the program: each allocation
// of the decode refused in turn, until none is left to refuse.
TEST(GetWindowsInterfaces, MemoryRunningOutIsADecodeFailure) {
    const std::string reply = R"([{"Name": "a name too long to be kept in place", "MacAddress": "02-00-00-00-00-01"},)"
                              R"( {"InterfaceDescription": "\u00e9 and an escape, decoded into a string of its own"}])";
    long refused = 0;
    for (long allowed = 0;; ++allowed) {
        SCOPED_TRACE("allocations allowed: " + std::to_string(allowed));
        const platform::ProgramRunner run = [&](std::string_view, std::span<const std::string>) {
            std::expected<platform::ProgramOutput, base::Error> output(reply);
            failing_new::FailAfter(allowed);
            return output;
        };
        auto list = GetWindowsInterfaces(run);
        failing_new::FailAfter(-1);
        if (list) {
            ASSERT_TRUE(list->has_value());
            EXPECT_EQ((*list)->size(), 2u);
            break;
        }
        EXPECT_EQ(list.error().text,
                  "[getWindowsInterfaces]: failed to Unmarshal json: " + platform::OutOfMemoryMessage());
        ++refused;
    }
    EXPECT_GE(refused, 3);  // the list and the two long strings
}

}  // namespace
}  // namespace hostinfo
