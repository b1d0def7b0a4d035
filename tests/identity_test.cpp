#include <gtest/gtest.h>

#include "expected_queries.h"
#include "fake_runner.h"
#include "hostinfo/identity.h"

namespace hostinfo {
namespace {

using fakes::failed;
using fakes::FakeRunner;

constexpr std::string_view kUuidLine = "1A2B3C4D-5E6F-4A1B-8C2D-3E4F5A6B7C8D\r\n";
constexpr std::string_view kUuid = "1a2b3c4d-5e6f-4a1b-8c2d-3e4f5a6b7c8d";

std::string adapterJson(std::string_view description, std::string_view mac) {
    return "{\"InterfaceDescription\": \"" + std::string(description) + "\", \"MacAddress\": \"" + std::string(mac) +
           "\"}";
}

TEST(GetWindowsUUIDFromHW, DropsTheLineEndAndParses) {
    struct Case {
        const char* name;
        std::expected<std::string, base::Error> reply;
        std::string want;  // canonical UUID, or the error text
    };
    const Case cases[] = {
        {"CR LF", std::string(kUuidLine), std::string(kUuid)},
        {"urn form", "urn:uuid:" + std::string(kUuidLine), std::string(kUuid)},
        {"bare LF loses a digit", std::string("1A2B3C4D-5E6F-4A1B-8C2D-3E4F5A6B7C8D\n"), "invalid UUID length: 35"},
        {"no line end at all", std::string("1A2B3C4D-5E6F-4A1B-8C2D-3E4F5A6B7C8D"), "invalid UUID length: 34"},
        {"empty output", std::string(), "invalid UUID length: 0"},
        {"one byte", std::string("\n"), "invalid UUID length: 0"},
        {"run failure unchanged", failed("exit status 1"), "exit status 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRunner fake;
        fake.replies.push_back(c.reply);
        auto uuid = getWindowsUUIDFromHW(fake.runner());
        EXPECT_EQ(uuid ? canonicalUuid(*uuid) : uuid.error().text, c.want);
        ASSERT_EQ(fake.calls.size(), 1u);
        EXPECT_EQ(fake.calls[0].program, "powershell");
        EXPECT_EQ(fake.calls[0].args, expected::kUuidQuery);
    }
}

TEST(PhysicalMacAddresses, SkipsVirtualAndLoopbackAdapters) {
    const AdapterList adapters = std::vector<WinNic>{
        {"", "Microsoft Hyper-V Network Adapter", "", "00-15-5D-00-00-01"},
        {"", "VirtualBox Host-Only Ethernet Adapter", "", "0A-00-27-00-00-02"},
        {"", "VMware Virtual Ethernet Adapter for VMnet8", "", "00-50-56-C0-00-08"},
        {"", "Software Loopback Interface 1", "", ""},
        {"", "npcap loopback adapter", "", ""},
        {"",
         "Stra\xC3\x9F"
         "e-Adapter \xEF\xAC\x82oopback",
         "", ""},                                                  // the ligature upper-cases to "FL"
        {"", "vmware virtual ethernet", "", "02-00-00-00-00-01"},  // tests are case-sensitive
        {"", "virtualbox adapter", "", "02-00-00-00-00-02"},
        {"", "Intel(R) Ethernet", "", "02-1A-2B-3C-4D-5E"},
        {"", "Intel(R) Ethernet (teamed)", "", "02:1a:2b:3c:4d:5e"},  // repeats are kept
        {"", "Loop back adapter", "", "021a.2b3c.4d5f"},
        {"", "R\xC3\xA9seau LoOpBaCk", "", ""},    // found in text that is not all ASCII
        {"", "xLOOPBACKx", "", ""},                // found inside a word
        {"", "loopbac", "", "02-00-00-00-00-60"},  // the word cut short at the end
    };
    const MacList macs = physicalMacAddresses(adapters);
    EXPECT_FALSE(macs.error.has_value());
    EXPECT_EQ(macs.addresses, (macAddresses{"02:00:00:00:00:01", "02:00:00:00:00:02", "02:1a:2b:3c:4d:5e",
                                            "02:1a:2b:3c:4d:5e", "02:1a:2b:3c:4d:5f", "02:00:00:00:00:60"}));
}

TEST(PhysicalMacAddresses, Failures) {
    struct Case {
        const char* name;
        AdapterList adapters;
        macAddresses wantAddresses;
        std::string wantError;
    };
    const Case cases[] = {
        {"no list", std::nullopt, {}, "[getWindowsMacAddress]: macaddress not found"},
        {"empty list", std::vector<WinNic>{}, {}, "[getWindowsMacAddress]: macaddress not found"},
        {"only skipped adapters",
         std::vector<WinNic>{{"", "Hyper-V Virtual Ethernet Adapter", "", "00-15-5D-00-00-01"},
                             {"", "Software Loopback Interface 1", "", ""}},
         {},
         "[getWindowsMacAddress]: macaddress not found"},
        {"equal failures reported once",
         std::vector<WinNic>{{"", "a", "", ""}, {"", "b", "", ""}},
         {},
         "[getWindowsMacAddress]: [invalid MAC address]"},
        {"distinct failures in first-met order",
         std::vector<WinNic>{{"", "a", "", "zz"}, {"", "b", "", ""}, {"", "c", "", "zz"}},
         {},
         "[getWindowsMacAddress]: [address zz: invalid MAC address invalid MAC address]"},
        {"good addresses kept beside failures",
         std::vector<WinNic>{{"", "a", "", "02-1A-2B-3C-4D-5E"}, {"", "b", "", ""}},
         {"02:1a:2b:3c:4d:5e"},
         "[getWindowsMacAddress]: [invalid MAC address]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MacList macs = physicalMacAddresses(c.adapters);
        EXPECT_EQ(macs.addresses, c.wantAddresses);
        ASSERT_TRUE(macs.error.has_value());
        EXPECT_EQ(macs.error->text, c.wantError);
    }
}

TEST(GetWindowsMacAddress, InventoryFailureIsPrefixed) {
    struct Case {
        const char* name;
        std::expected<std::string, base::Error> reply;
        std::string want;
    };
    const Case cases[] = {
        {"query fails", failed("exit status 1"),
         "[getWindowsMacAddress]: [getWindowsInterfaces]: failed to get interface information: exit status 1"},
        // Good records before the mismatch give no addresses.
        {"mismatch after good records", "[" + adapterJson("a", "02-1A-2B-3C-4D-5E") + R"(, {"MacAddress": 7}])",
         "[getWindowsMacAddress]: [getWindowsInterfaces]: failed to Unmarshal json: cannot unmarshal number into field "
         "MacAddress of type string"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRunner fake;
        fake.replies.push_back(c.reply);
        const MacList macs = getWindowsMacAddress(fake.runner());
        EXPECT_TRUE(macs.addresses.empty());
        ASSERT_TRUE(macs.error.has_value());
        EXPECT_EQ(macs.error->text, c.want);
        ASSERT_EQ(fake.calls.size(), 1u);
        EXPECT_EQ(fake.calls[0].args, expected::kAdapterQuery);
    }
}

struct UpdateCase {
    const char* name;
    std::vector<std::expected<std::string, base::Error>> replies;  // UUID query, then adapter query
    std::string wantUpdateError;                                   // empty: none
    HostState wantState;
    std::string wantHostInfoError;  // empty: GetHostInfo succeeds
};

TEST(UpdateHardwareInfo, StateAfterEachOutcome) {
    const std::string good = "[" + adapterJson("Intel(R) Ethernet", "02-1A-2B-3C-4D-5E") + "]";
    const UpdateCase cases[] = {
        {"success", {std::string(kUuidLine), good}, "", {std::string(kUuid), {"02:1a:2b:3c:4d:5e"}}, ""},
        {"UUID query fails: MACs not queried",
         {failed("exit status 1")},
         "failed to get uuid: exit status 1",
         {},
         "[GetHostInfo]: macaddress is not found"},
        {"UUID refused",
         {std::string("{1A2B3C4D-5E6F-4A1B-8C2D-3E4F5A6B7C8D}\r\n")},
         "failed to get uuid: invalid UUID length: 38",
         {},
         "[GetHostInfo]: macaddress is not found"},
        {"one MAC unreadable: the good one is kept",
         {std::string(kUuidLine), "[" + adapterJson("a", "02-1A-2B-3C-4D-5E") + "," + adapterJson("b", "") + "]"},
         "failed to get mac address: [getWindowsMacAddress]: [invalid MAC address]",
         {std::string(kUuid), {"02:1a:2b:3c:4d:5e"}},
         ""},
        {"adapter query fails the second time",
         {std::string(kUuidLine), failed("exit status 1")},
         "failed to get mac address: [getWindowsMacAddress]: [getWindowsInterfaces]: failed to get interface "
         "information: exit status 1",
         {std::string(kUuid), {}},
         "[GetHostInfo]: macaddress is not found"},
        {"every adapter virtual",
         {std::string(kUuidLine), "[" + adapterJson("Hyper-V Virtual Ethernet Adapter", "00-15-5D-00-00-01") + "]"},
         "failed to get mac address: [getWindowsMacAddress]: macaddress not found",
         {std::string(kUuid), {}},
         "[GetHostInfo]: macaddress is not found"},
    };
    for (const UpdateCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRunner fake;
        fake.replies.assign(c.replies.begin(), c.replies.end());
        HostState state;
        const auto err = updateHostState(state, fake.runner());
        EXPECT_EQ(err ? err->text : "", c.wantUpdateError);
        EXPECT_EQ(fake.calls.size(), c.replies.size());
        EXPECT_EQ(state.hostUUIDStr, c.wantState.hostUUIDStr);
        EXPECT_EQ(state.hostMacAddresses, c.wantState.hostMacAddresses);
        const auto info = hostInfoOf(state);
        EXPECT_EQ(info ? "" : info.error().text, c.wantHostInfoError);
        if (info) {
            EXPECT_EQ(info->UUID, c.wantState.hostUUIDStr);
            EXPECT_EQ(info->MacAddress, c.wantState.hostMacAddresses);
        }
    }
}

// A failed UUID query changes nothing: what an earlier refresh stored stays.
TEST(UpdateHardwareInfo, FailedUuidQueryKeepsEarlierState) {
    HostState state{"00000000-0000-0000-0000-000000000001", {"02:00:00:00:00:01"}};
    FakeRunner fake;
    fake.replies.push_back(failed("exit status 2"));
    ASSERT_TRUE(updateHostState(state, fake.runner()).has_value());
    EXPECT_EQ(state.hostUUIDStr, "00000000-0000-0000-0000-000000000001");
    EXPECT_EQ(state.hostMacAddresses, macAddresses{"02:00:00:00:00:01"});
}

// The MAC list is checked before the UUID.
TEST(GetHostInfo, OrderOfChecks) {
    EXPECT_EQ(hostInfoOf(HostState{}).error().text, "[GetHostInfo]: macaddress is not found");
    EXPECT_EQ(hostInfoOf(HostState{"", {"02:00:00:00:00:01"}}).error().text, "[GetHostInfo]: uuid is not found");
    EXPECT_EQ(hostInfoOf(HostState{std::string(kUuid), {}}).error().text, "[GetHostInfo]: macaddress is not found");
}

}  // namespace
}  // namespace hostinfo
