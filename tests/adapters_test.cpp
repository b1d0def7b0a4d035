#include <gtest/gtest.h>

#include <new>

#include "expected_queries.h"
#include "fake_runner.h"
#include "hostinfo/adapters.h"
#include "hostinfo/hostinfo.h"
#include "platform/system_message.h"

namespace hostinfo {
namespace {

using fakes::failed;
using fakes::FakeRunner;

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

// Memory that runs out while the records are decoded or kept fails the decode
// with the system's text for it, instead of ending the program.
TEST(ForEachWindowsInterface, MemoryRunningOutIsADecodeFailure) {
    FakeRunner fake;
    fake.replies.push_back(std::string(R"([{"Name": "a"}, {"Name": "b"}])"));
    auto err = forEachWindowsInterface([](WinNic&&) { throw std::bad_alloc(); }, fake.runner());
    ASSERT_TRUE(err.has_value());
    EXPECT_EQ(err->text, "[getWindowsInterfaces]: failed to Unmarshal json: " + platform::OutOfMemoryMessage());
}

}  // namespace
}  // namespace hostinfo
