// The summary line collection-task --summary prints and collection-report
// --intune reads back, the times in it, and when it says a host is healthy.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/iso_time.h"
#include "cmd/collection-task/rules.h"
#include "document/summary.h"

namespace {

using document::ReadSummary;
using document::Summary;
using document::SummaryLine;

constexpr std::int64_t kT = 1'798'869'603;  // 2027-01-02T06:00:03Z
const std::string kUuid = "4c4c4544-0042-3510-8052-b4c04f563132";
const std::string kVersion = "0123456789abcdef0123456789abcdef01234567";

TEST(IsoTime, ExactlyTheFormWrittenAndGraphsToo) {
    EXPECT_EQ(base::IsoTime(kT), "2027-01-02T06:00:03Z");
    EXPECT_EQ(base::ParseIsoTime("2027-01-02T06:00:03Z"), kT);
    EXPECT_EQ(base::ParseIsoTime("1970-01-01T00:00:00Z"), 0);
    EXPECT_EQ(base::ParseIsoTime("2024-02-29T23:59:59Z"), 1709251199);
    for (const char* bad :
         {"2027-01-02T06:00:03", "2027-01-02 06:00:03Z", "2027-1-02T06:00:03Z", "2027-02-29T06:00:03Z",
          "2027-01-02T24:00:00Z", "2027-01-02T06:60:03Z", "2027-01-02T06:00:60Z", "2027-01-02T06:00:03.5Z",
          "2027-01-02T06:00:03+00:00", "2027-13-02T06:00:03Z", "2027-00-02T06:00:03Z", "+027-01-02T06:00:03Z", ""}) {
        EXPECT_FALSE(base::ParseIsoTime(bad)) << bad;
    }
    // Graph's DateTimeOffset: a fraction of up to 9 digits, an offset.
    EXPECT_EQ(base::ParseGraphTime("2027-01-02T06:00:03Z"), kT);
    EXPECT_EQ(base::ParseGraphTime("2027-01-02T06:00:03.1234567Z"), kT);
    EXPECT_EQ(base::ParseGraphTime("2027-01-02T06:00:03.123456789Z"), kT);
    EXPECT_EQ(base::ParseGraphTime("2027-01-02T07:00:03+01:00"), kT);
    EXPECT_EQ(base::ParseGraphTime("2027-01-02T01:30:03-04:30"), kT);
    for (const char* bad : {"2027-01-02T06:00:03.Z", "2027-01-02T06:00:03.1234567890Z", "2027-01-02T06:00:03+1:00",
                            "2027-01-02T06:00:03+24:00", "2027-01-02T06:00:03+01:00Z", "2027-01-02T06:00:03"}) {
        EXPECT_FALSE(base::ParseGraphTime(bad)) << bad;
    }
}

Summary good() {
    Summary s;
    s.host = "PC01";
    s.uuid = kUuid;
    s.macs = {"02:1a:2b:3c:4d:5e"};
    s.version = kVersion;
    s.lastRunTime = "2027-01-02T06:00:03Z";
    s.lastRunStatus = 0;
    s.lastSuccessTime = "2027-01-02T06:00:03Z";
    return s;
}

TEST(SummaryLine, TheRecordAsOneLine) {
    EXPECT_EQ(SummaryLine(good()),
              "{\"host\":\"PC01\",\"uuid\":\"" + kUuid +
                  "\",\"mac_addresses\":[\"02:1a:2b:3c:4d:5e\"],\"mac_addresses_left_out\":0,\"version\":\"" +
                  kVersion +
                  "\",\"last_run_time\":\"2027-01-02T06:00:03Z\",\"last_run_status\":0,"
                  "\"last_success_time\":\"2027-01-02T06:00:03Z\"}");
    Summary none;
    none.host = "a\"b\\";
    EXPECT_EQ(
        SummaryLine(none),
        "{\"host\":\"a\\\"b\\\\\",\"uuid\":null,\"mac_addresses\":[],\"mac_addresses_left_out\":0,\"version\":null,"
        "\"last_run_time\":null,\"last_run_status\":null,\"last_success_time\":null}");
}

// Intune keeps 2,048 characters: the line and its CR LF fit, however many
// addresses; those left out are counted, never dropped silently. At the
// bound: the most addresses that fit are all there.
TEST(SummaryLine, NeverLongerThanIntuneKeeps) {
    for (const std::size_t count : {1u, 90u, 95u, 96u, 97u, 100u, 1024u}) {
        SCOPED_TRACE(count);
        Summary s = good();
        s.macs.clear();
        for (std::size_t i = 0; i < count; ++i) {
            char mac[32];
            (void)std::snprintf(mac, sizeof mac, "02:00:00:00:%02x:%02x", static_cast<unsigned>(i >> 8) & 0xFF,
                                static_cast<unsigned>(i) & 0xFF);
            s.macs.push_back(mac);
        }
        const std::string line = SummaryLine(s);
        EXPECT_LE(line.size() + 2, document::kMaxSummaryLine);
        const auto read = ReadSummary(line);
        ASSERT_TRUE(read) << read.error().text;
        EXPECT_EQ(read->macs.size() + read->macsLeftOut, count);
        EXPECT_EQ(read->macs, std::vector<std::string>(s.macs.begin(), s.macs.begin() + read->macs.size()));
        if (read->macsLeftOut != 0) {
            // One address more would not have fitted.
            EXPECT_GT(line.size() + 2 + 20, document::kMaxSummaryLine);
        }
    }
    Summary s = good();
    s.macs.assign(96, "02:00:00:00:00:01");
    s.macsLeftOut = 7;  // already left out before the line
    const auto read = ReadSummary(SummaryLine(s));
    ASSERT_TRUE(read) << read.error().text;
    EXPECT_EQ(read->macs.size() + read->macsLeftOut, 96u + 7u);
}

TEST(ReadSummary, NothingLooserThanTheLineWritten) {
    const std::string line = SummaryLine(good());
    const auto with = [&](std::string_view from, std::string_view to) {
        std::string text = line;
        const auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    EXPECT_TRUE(ReadSummary(line + "\r\n"));
    EXPECT_TRUE(ReadSummary(line + "\n"));
    const std::pair<std::string, std::string> bad[] = {
        {line + "\r\n\r\n", "text after the summary"},
        {line + " ", "text after the summary"},
        {with("{\"host\"", "{ \"host\""), "not the key \"host\""},
        {with("\"host\":", "\"host\": "), "\"host\" is not a string"},
        {with(",\"uuid\"", ",\"uuid2\""), "not the key \"uuid\""},
        {with("\"PC01\"", "\"\""), "\"host\" is empty"},
        {with(kUuid, "4C4C4544-0042-3510-8052-B4C04F563132"), "\"uuid\" is not a canonical UUID"},
        {with("02:1a:2b:3c:4d:5e", "02-1a-2b-3c-4d-5e"), "a MAC address is not canonical"},
        {with("\"mac_addresses_left_out\":0", "\"mac_addresses_left_out\":-1"),
         "\"mac_addresses_left_out\" is not a whole number"},
        {with("\"mac_addresses_left_out\":0", "\"mac_addresses_left_out\":01"),
         "\"mac_addresses_left_out\" is not a whole number"},
        {with("\"mac_addresses_left_out\":0", "\"mac_addresses_left_out\":1.0"), "not the next key"},
        {with("\"last_run_status\":0", "\"last_run_status\":4294967296"), "\"last_run_status\" is too large"},
        {with(kVersion, "hello world"), "\"version\" is not a commit's 40 hex digits or unknown"},
        {with("\"last_run_time\":\"2027-01-02T06:00:03Z\"", "\"last_run_time\":\"2027-01-02T06:00:03+00:00\""),
         "\"last_run_time\" is too long"},
        {with("\"last_run_time\":\"2027-01-02T06:00:03Z\"", "\"last_run_time\":\"2027-01-02 06:00:03Z\""),
         "\"last_run_time\" is not a UTC time"},
        {with("}", ",\"extra\":1}"), "not the end of the object"},
        {line.substr(0, line.size() - 1), "unexpected end of the summary"},
        {"not json at all", "not a JSON object"},
        {std::string(document::kMaxSummaryLine + 1, ' '), "longer than 2048 bytes"},
        {with("PC01", "PC\xC3"), "not UTF-8"},
    };
    for (const auto& [text, reason] : bad) {
        SCOPED_TRACE(text);
        const auto read = ReadSummary(text);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().text.substr(0, reason.size()), reason);
    }
    EXPECT_EQ(ReadSummary(std::string(document::kMaxSummaryLine, ' ')).error().text, "not a JSON object (offset 0)");
}

TEST(TaskSummary, OnlyValuesAsTheTaskWritesThem) {
    using platform::RegistryData;
    task::RecordValues v;
    v.uuid = RegistryData{kUuid};
    v.macs = RegistryData{std::vector<std::string>{"02:1a:2b:3c:4d:5e", "02:aa:bb:cc:dd:ee"}};
    v.version = RegistryData{kVersion};
    v.lastRunTime = RegistryData{std::string("2027-01-02T06:00:03Z")};
    v.lastRunStatus = RegistryData{std::uint32_t{3}};
    v.lastSuccessTime = RegistryData{std::string("2027-01-01T06:00:03Z")};
    const Summary s = task::SummaryOf("PC01", v);
    EXPECT_EQ(s.uuid, kUuid);
    EXPECT_EQ(s.macs.size(), 2u);
    EXPECT_EQ(s.version, kVersion);
    EXPECT_EQ(s.lastRunStatus, 3u);
    EXPECT_EQ(s.lastSuccessTime, "2027-01-01T06:00:03Z");
    // Each of another type or form: null.
    task::RecordValues w;
    w.uuid = RegistryData{std::uint32_t{1}};
    w.macs = RegistryData{std::vector<std::string>{"02:1a:2b:3c:4d:5e", "02-aa"}};
    w.version = RegistryData{std::string("hello world")};
    w.lastRunTime = RegistryData{std::string("yesterday")};
    w.lastRunStatus = RegistryData{std::string("0")};
    w.lastSuccessTime = RegistryData{std::vector<std::string>{"2027-01-01T06:00:03Z"}};
    const Summary t = task::SummaryOf(std::string(300, 'h'), w);
    EXPECT_FALSE(t.uuid);
    EXPECT_TRUE(t.macs.empty());
    EXPECT_FALSE(t.version);
    EXPECT_FALSE(t.lastRunTime);
    EXPECT_FALSE(t.lastRunStatus);
    EXPECT_FALSE(t.lastSuccessTime);
    EXPECT_EQ(t.host.size(), document::kMaxSummaryHost);
    EXPECT_TRUE(ReadSummary(SummaryLine(t)));
}

// Healthy: the last run ended with 0, there is an identity, and the last
// good run is at most two days away, either way.
TEST(TaskSummary, HealthyWithinTwoDaysOfAGoodRun) {
    const std::int64_t success = *base::ParseIsoTime("2027-01-02T06:00:03Z");
    struct Case {
        const char* what;
        std::int64_t now;
        std::uint32_t status;
        bool uuid;
        bool macs;
        bool healthy;
    };
    const Case cases[] = {
        {"just after", success, 0, true, true, true},
        {"two days on", success + task::kFreshness, 0, true, true, true},
        {"a second more", success + task::kFreshness + 1, 0, true, true, false},
        {"two days before", success - task::kFreshness, 0, true, true, true},
        {"a second earlier", success - task::kFreshness - 1, 0, true, true, false},
        {"the last run failed", success, 1, true, true, false},
        {"the last push failed", success, 3, true, true, false},
        {"no uuid", success, 0, false, true, false},
        {"no address", success, 0, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Summary s = good();
        s.lastRunStatus = c.status;
        if (!c.uuid) s.uuid.reset();
        if (!c.macs) s.macs.clear();
        EXPECT_EQ(task::SummaryHealthy(s, c.now), c.healthy);
    }
    Summary never = good();
    never.lastSuccessTime.reset();
    EXPECT_FALSE(task::SummaryHealthy(never, success));
    Summary noStatus = good();
    noStatus.lastRunStatus.reset();
    EXPECT_FALSE(task::SummaryHealthy(noStatus, success));
}

}  // namespace
