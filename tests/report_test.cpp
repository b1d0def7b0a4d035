// What collection-report makes of the files it read: the findings, the CSV
// and the console's text.
#include <gtest/gtest.h>

#include <algorithm>

#include "cmd/collection-report/report.h"
#include "mac_text.h"

namespace {

using document::Identity;
using report::Finding;
using report::FindingKind;
using report::HostFile;

constexpr std::int64_t kNow = 1'800'000'000;  // 2027-01-15T08:00:00Z
constexpr std::int64_t kDay = 86400;

HostFile host(std::string name, std::string uuid, std::vector<std::string> macs, std::string version = "v1",
              std::int64_t age = 0) {
    return {std::move(name), kNow - age,
            Identity{std::move(version), std::move(uuid), testing_macs::Octets(macs), 1, 2}};
}

HostFile bad(std::string name, std::string reason, std::optional<std::int64_t> modified = kNow) {
    return {std::move(name), modified, std::unexpected(base::Error{std::move(reason)})};
}

std::vector<std::string> lines(const std::vector<HostFile>& files, int days = 7) {
    std::vector<std::string> out;
    for (const Finding& f : report::Findings(files, kNow, days)) out.push_back(report::FindingLine(f, files, days));
    return out;
}

const std::string kA = "4c4c4544-0042-3510-8052-b4c04f563132";
const std::string kB = "4c4c4544-0042-3510-8052-b4c04f563133";

TEST(ReportFindings, NoneAmongDistinctHosts) {
    EXPECT_TRUE(lines({host("a", kA, {"02:00:00:00:00:01"}), host("b", kB, {"02:00:00:00:00:02"})}).empty());
}

TEST(ReportFindings, EachKindWithItsHosts) {
    struct Case {
        const char* what;
        std::vector<HostFile> files;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"a shared uuid",
         {host("a", kA, {"02:00:00:00:00:01"}), host("b", kB, {"02:00:00:00:00:02"}),
          host("c", kA, {"02:00:00:00:00:03"})},
         {"shared uuid " + kA + ": 2 hosts: a c"}},
        {"a shared MAC address, listed twice by one host",
         {host("a", kA, {"02:00:00:00:00:01", "02:00:00:00:00:01"}), host("b", kB, {"02:00:00:00:00:01"})},
         {"shared mac 02:00:00:00:00:01: 2 hosts: a b"}},
        {"addresses longer than six octets, the same in their last eight",
         {host("a", kA, {"00:00:00:00:00:00:00:00:00:00:00:00:00:00:00:00:00:00:00:01"}),
          host("b", kB, {"11:00:00:00:00:00:00:00:00:00:00:00:00:00:00:00:00:00:00:01"}),
          host("c", "4c4c4544-0042-3510-8052-b4c04f563134",
               {"00:00:00:00:00:00:00:00:00:00:00:00:00:00:00:00:00:00:00:01", "02:00:00:00:00:01"}),
          host("d", "4c4c4544-0042-3510-8052-b4c04f563135", {"02:00:00:00:00:01"})},
         {"shared mac 00:00:00:00:00:00:00:00:00:00:00:00:00:00:00:00:00:00:00:01: 2 hosts: a c",
          "shared mac 02:00:00:00:00:01: 2 hosts: c d"}},
        {"a MAC address one host lists twice is not shared",
         {host("a", kA, {"02:00:00:00:00:01", "02:00:00:00:00:01"})},
         {}},
        {"a bad file",
         {host("a", kA, {"02:00:00:00:00:01"}), bad("b", "not UTF-8 (offset 3)")},
         {"bad file b.txt: not UTF-8 (offset 3)"}},
        {"a stale file, and one just inside the limit",
         {host("a", kA, {"02:00:00:00:00:01"}, "v1", 7 * kDay + 1),
          host("b", kB, {"02:00:00:00:00:02"}, "v1", 7 * kDay)},
         {"stale file a.txt: written 2027-01-08T07:59:59Z, more than 7 days ago"}},
        {"two versions",
         {host("a", kA, {"02:00:00:00:00:01"}, "v2"), host("b", kB, {"02:00:00:00:00:02"}, "v1"),
          host("c", "4c4c4544-0042-3510-8052-b4c04f563134", {"02:00:00:00:00:03"}, "v2")},
         {"version v1: 1 host: b", "version v2: 2 hosts: a c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(lines(c.files), c.expected);
    }
}

// A finding of thousands of hosts stays a line a person can read: the count,
// then the first twenty; twenty are all named.
TEST(ReportFindings, ManyHostsCountedFirst) {
    const auto named = [](std::size_t n) {
        std::vector<HostFile> files;
        for (std::size_t i = 0; i < n; ++i) {
            const std::string digits = std::to_string(i);
            files.push_back(
                host("pc" + std::string(4 - std::min<std::size_t>(digits.size(), 4), '0') + digits, kA, {}));
        }
        return lines(files);
    };
    std::string twenty;
    for (int i = 0; i < 20; ++i) twenty += " pc00" + std::string(i < 10 ? "0" : "") + std::to_string(i);
    EXPECT_EQ(named(20), (std::vector<std::string>{"shared uuid " + kA + ": 20 hosts:" + twenty}));
    EXPECT_EQ(named(5000), (std::vector<std::string>{"shared uuid " + kA + ": 5000 hosts, the first 20:" + twenty}));
}

// Whoever creates a name on the share first owns it: a host's file is its
// own when its computer account (DOMAIN\HOST$) created it.
TEST(ReportOwner, TheHostsComputerAccountAndNoOther) {
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"CORP\\PC-01$", "pc-01", true},
        {"corp.example\\pc-01$", "PC-01", true},
        {"CORP\\PC-02$", "pc-01", false},  // another host
        {"CORP\\PC-01", "pc-01", false},   // a user of the host's name
        {"CORP\\PC-01$$", "pc-01", false},
        {"CORP\\PC-0$", "pc-01", false},
        {"CORP\\PC-01x", "pc-01", false},  // the host's name and a character, not its account
        {"BUILTIN\\Administrators", "pc-01", false},
        {"PC-01$", "pc-01", false},  // no domain
        {"\\PC-01$", "pc-01", false},
        {"S-1-5-21-1-2-3-1104", "pc-01", false},
    };
    for (const auto& [owner, host, own] : cases) EXPECT_EQ(report::OwnedByItsHost(owner, host), own) << owner;

    std::vector<HostFile> files = {host("pc-a", kA, {"02:00:00:00:00:01"}), host("pc-b", kB, {"02:00:00:00:00:02"}),
                                   host("pc-c", "4c4c4544-0042-3510-8052-b4c04f563134", {"02:00:00:00:00:03"})};
    files[0].owner = "CORP\\PC-A$";
    files[1].owner = "CORP\\PC-C$";  // pc-c made pc-b's file
    // files[2]: owners not shown (a share read from Linux): no finding.
    EXPECT_EQ(lines(files),
              (std::vector<std::string>{"foreign owner pc-b.txt: CORP\\PC-C$, not the host's computer account"}));
}

// The placeholders as their pages list them, written out here rather than
// read from the table the report keeps, with a word of the source each names.
TEST(ReportFindings, EveryKnownPlaceholderWithItsSource) {
    const std::pair<const char*, const char*> expected[] = {
        {"00000000-0000-0000-0000-000000000000", "DSP0134"}, {"ffffffff-ffff-ffff-ffff-ffffffffffff", "DSP0134"},
        {"03000200-0400-0500-0006-000700080009", "Hay"},     {"58585858-5858-5858-5858-585858585858", "Hay"},
        {"00020003-0004-0005-0006-000700080009", "Capa"},    {"fefefefe-fefe-fefe-fefe-fefefefefefe", "Capa"},
        {"07090201-0103-0301-0807-060504030201", "Capa"},    {"56f49712-ffff-ffff-ffff-ffffffffffff", "Capa"},
        {"93309712-ffff-ffff-ffff-ffffffffffff", "Capa"},    {"50fb9712-ffff-ffff-ffff-ffffffffffff", "Capa"},
        {"61f39712-ffff-ffff-ffff-ffffffffffff", "Capa"},    {"52309712-ffff-ffff-ffff-ffffffffffff", "Capa"},
        {"dc698397-fa54-4cf2-82c8-b1b5307a6a7f", "Capa"},    {"8e275844-178f-44a8-aceb-a7d7e5178c63", "Capa"},
        {"890e2d14-cacd-45d1-ae66-bc80e8bfeb0f", "Capa"},
    };
    EXPECT_EQ(report::KnownPlaceholders().size(), std::size(expected));
    for (const auto& [uuid, source] : expected) {
        SCOPED_TRACE(uuid);
        const auto found = lines({host("a", uuid, {"02:00:00:00:00:01"})});
        ASSERT_EQ(found.size(), 1u);
        const std::string start = "placeholder uuid " + std::string(uuid) + " (";
        EXPECT_EQ(found[0].substr(0, start.size()), start);
        EXPECT_NE(found[0].find(source), std::string::npos) << found[0];
        EXPECT_TRUE(found[0].ends_with("): 1 host: a")) << found[0];
    }
    // One digit off is no placeholder.
    EXPECT_TRUE(lines({host("a", "00000000-0000-0000-0000-000000000001", {"02:00:00:00:00:01"})}).empty());
    // Two hosts with the placeholder: shared and a placeholder, in that order.
    const std::string zeros = "00000000-0000-0000-0000-000000000000";
    const auto found = lines({host("a", zeros, {"02:00:00:00:00:01"}), host("b", zeros, {"02:00:00:00:00:02"})});
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], "shared uuid " + zeros + ": 2 hosts: a b");
    EXPECT_EQ(found[1].substr(0, 21), "placeholder uuid 0000");
}

TEST(ReportFindings, BadFilesAreInNoOtherFinding) {
    const auto found = lines({bad("a", "x"), bad("b", "x"), host("c", kA, {"02:00:00:00:00:01"})});
    EXPECT_EQ(found, (std::vector<std::string>{"bad file a.txt: x", "bad file b.txt: x"}));
}

// A bad file that stopped changing is stale as well; one whose time is not
// known (it could not be looked at) is not.
TEST(ReportFindings, StaleByItsTimeAlone) {
    EXPECT_EQ(lines({bad("a", "x", kNow - 8 * kDay), bad("b", "y", std::nullopt)}),
              (std::vector<std::string>{"bad file a.txt: x", "bad file b.txt: y",
                                        "stale file a.txt: written 2027-01-07T08:00:00Z, more than 7 days ago"}));
    EXPECT_EQ(lines({host("a", kA, {"02:00:00:00:00:01"}, "v1", 31 * kDay)}, 30),
              (std::vector<std::string>{"stale file a.txt: written 2026-12-15T08:00:00Z, more than 30 days ago"}));
    EXPECT_TRUE(lines({host("a", kA, {"02:00:00:00:00:01"}, "v1", 31 * kDay)}, 31).empty());
}

// A copy to the share that stopped before its rename is a finding of its
// own, after the stale files; only names of that shape count.
TEST(ReportFindings, PartialCopiesLeftOnTheShare) {
    const std::vector<report::PartialFile> partials = {{"pc.txt.0123abcd.partial", kNow - kDay},
                                                       {"x\ny.txt.1.partial", {}}};
    const std::vector<HostFile> files = {host("a", kA, {"02:00:00:00:00:01"}, "v1", 8 * kDay)};
    std::vector<std::string> found;
    for (const Finding& f : report::Findings(files, kNow, 7, partials))
        found.push_back(report::FindingLine(f, files, 7));
    EXPECT_EQ(found, (std::vector<std::string>{
                         "stale file a.txt: written 2027-01-07T08:00:00Z, more than 7 days ago",
                         "partial file pc.txt.0123abcd.partial: written 2027-01-14T08:00:00Z, a copy that stopped "
                         "before its rename",
                         "partial file x\\x0ay.txt.1.partial: written at an unknown time, a copy that stopped before "
                         "its rename"}));
    for (const char* name :
         {"pc.txt.1.partial", "a.b.txt.c.d.partial", "pc.txt.0123456789abcdef0123456789abcdef.partial",
          "PC.TXT.1.PARTIAL", "pc.Txt.1.Partial"}) {
        EXPECT_TRUE(report::IsPartialName(name)) << name;
    }
    for (const char* name :
         {"pc.txt", ".txt.1.partial", "pc.txt..partial", "pc.txt.partial", "pc.partial", "pc.txt.1.part"}) {
        EXPECT_FALSE(report::IsPartialName(name)) << name;
    }
}

TEST(ReportHostOf, OnlyNamesEndingInTxtWithAHost) {
    const std::pair<const char*, const char*> cases[] = {
        {"pc-001.txt", "pc-001"},
        {"a.b.txt", "a.b"},
        {".txt", ""},
        // Windows names differ only in case: each is the host's file.
        {"pc.TXT", "pc"},
        {"PC01.Txt", "PC01"},
        {".TXT", ""},
        {"pc.txt.partial", ""},
        {"pc.txt ", ""},
        {"collection.txt", "collection"},
        {"pc", ""},
        {"txt", ""},
    };
    for (const auto& [name, hostName] : cases) EXPECT_EQ(report::HostOf(name), hostName) << name;
}

TEST(ReportCsv, HeaderAndRows) {
    EXPECT_EQ(report::CsvHeader(), "host,file_time,version,uuid,mac_addresses,pci_adapters,adapters,status\r\n");
    EXPECT_EQ(report::CsvRow(host("pc", kA, {"02:00:00:00:00:01", "02:00:00:00:00:02"})),
              "\"pc\",\"2027-01-15T08:00:00Z\",\"v1\",\"" + kA +
                  "\",\"02:00:00:00:00:01 02:00:00:00:00:02\",\"1\",\"2\",\"ok\"\r\n");
    EXPECT_EQ(report::CsvRow(bad("pc", "not UTF-8 (offset 3)")),
              "\"pc\",\"2027-01-15T08:00:00Z\",\"\",\"\",\"\",\"\",\"\",\"not UTF-8 (offset 3)\"\r\n");
    EXPECT_EQ(report::CsvRow(bad("pc", "cannot read it: permission denied", std::nullopt)),
              "\"pc\",\"\",\"\",\"\",\"\",\"\",\"\",\"cannot read it: permission denied\"\r\n");
}

TEST(ReportCsv, QuotesAndFormulasMadeInert) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "\"plain\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"a,b", "\"a,b\""},
        {"=cmd|' /C calc'!A0", "\"'=cmd|' /C calc'!A0\""},
        {"+1", "\"'+1\""},
        {"-1", "\"'-1\""},
        {"@SUM(A1)", "\"'@SUM(A1)\""},
        {"\tx", "\"'\xEF\xBF\xBDx\""},
        {"\rx", "\"'\xEF\xBF\xBDx\""},
        {"line\nbreak",
         "\"line\xEF\xBF\xBD"
         "break\""},
        {"caf\xC3\xA9", "\"caf\xC3\xA9\""},
        {"bad\xFFutf8", "\"bad\xEF\xBF\xBDutf8\""},
        {"del\x7F", "\"del\xEF\xBF\xBD\""},
        {"a=b", "\"a=b\""},
    };
    for (const auto& [version, field] : cases) {
        SCOPED_TRACE(version);
        const std::string row = report::CsvRow(host("pc", kA, {"02:00:00:00:00:01"}, version));
        EXPECT_NE(row.find("," + field + ","), std::string::npos) << row;
    }
    // The host, from a file name, too.
    EXPECT_EQ(report::CsvRow(bad("=HYPERLINK(1)", "x")).substr(0, 17), "\"'=HYPERLINK(1)\",");
}

TEST(ReportConsole, NothingFromAFileReachesTheConsoleRaw) {
    EXPECT_EQ(report::ForConsole("pc-001"), "pc-001");
    EXPECT_EQ(report::ForConsole("a b\\c"), "a\\x20b\\x5cc");
    EXPECT_EQ(report::ForConsole("\x1b[2J\r\nfake finding"), "\\x1b[2J\\x0d\\x0afake\\x20finding");
    EXPECT_EQ(report::ForConsole("caf\xC3\xA9"), "caf\\xc3\\xa9");
    EXPECT_EQ(report::ForConsole("~\x7F"), "~\\x7f");
    // A host of a list, with a blank in its name, is one word there.
    EXPECT_EQ(lines({host("a b", kA, {"02:00:00:00:00:01"}), host("c", kA, {"02:00:00:00:00:02"})}),
              (std::vector<std::string>{"shared uuid " + kA + ": 2 hosts: a\\x20b c"}));
    // A reason keeps its blanks, and nothing else that is not printable.
    EXPECT_EQ(lines({bad("a", "cannot read it: \x1b[31mred\x7F")}),
              (std::vector<std::string>{"bad file a.txt: cannot read it: \\x1b[31mred\\x7f"}));
    // An owner as Windows names it, DOMAIN\NAME: the one backslash as it
    // is, anything else in either part as a reason's text.
    EXPECT_EQ(report::OwnerForConsole("VM\\root"), "VM\\root");
    EXPECT_EQ(report::OwnerForConsole("CORP\\PC 1$\x1b[2J"), "CORP\\PC 1$\\x1b[2J");
    EXPECT_EQ(report::OwnerForConsole("CORP\\a\\b"), "CORP\\a\\x5cb");
    EXPECT_EQ(report::OwnerForConsole("S-1-5-21-1-2-3-1001"), "S-1-5-21-1-2-3-1001");
    const std::vector<HostFile> files = {host("x\ny", kA, {"02:00:00:00:00:01"}, "v\x1b"),
                                         host("z", kB, {"02:00:00:00:00:02"}, "v2")};
    for (const std::string& line : lines(files)) {
        EXPECT_TRUE(std::all_of(line.begin(), line.end(), [](char c) { return c >= 0x20 && c < 0x7F; })) << line;
    }
}

// Addresses of 6, 8 and 20 octets, held as their octets, group and order as
// their canonical texts do: a shorter one first where one begins another.
TEST(ReportFindings, AddressesOfEveryLengthOrderAsTheirText) {
    const std::string six = "02:00:00:00:00:01";
    const std::string eight = "02:00:00:00:00:01:00:00";
    const std::string twenty = "80:00:02:08:fe:80:00:00:00:00:00:00:00:02:c9:03:00:a1:b2:c3";
    std::vector<std::string> texts = {twenty, eight, six, "02:00:00:00:00:00:ff:ff", "ff:00:00:00:00:00"};
    std::vector<HostFile> files;
    const std::string uuids[] = {kA, kB, "4c4c4544-0042-3510-8052-b4c04f563134", "4c4c4544-0042-3510-8052-b4c04f563135",
                                 "4c4c4544-0042-3510-8052-b4c04f563136"};
    // Two hosts for each address: each address a finding of its own.
    for (std::size_t i = 0; i < texts.size(); ++i) {
        files.push_back(host("a" + std::to_string(i), uuids[i], {texts[i]}));
        files.push_back(host("b" + std::to_string(i), uuids[i], {texts[i]}));
    }
    std::sort(files.begin(), files.end(), [](const HostFile& x, const HostFile& y) { return x.host < y.host; });
    std::vector<std::string> got;
    for (const Finding& f : report::Findings(files, kNow, 7)) {
        if (f.kind == FindingKind::SharedMac) got.push_back(f.subject);
    }
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(got, texts);
}

// Two addresses a digit apart (9 and a sort apart as text but next to each
// other as numbers) are two addresses, shared by no one.
TEST(ReportFindings, AddressesADigitApartAreNotOne) {
    EXPECT_TRUE(lines({host("a", kA, {"02:00:00:00:00:09"}), host("b", kB, {"02:00:00:00:00:0a"})}).empty());
    EXPECT_TRUE(lines({host("a", kA, {"02:00:00:00:00:9f"}), host("b", kB, {"02:00:00:00:00:a0"})}).empty());
    EXPECT_EQ(lines({host("a", kA, {"02:00:00:00:00:0a"}), host("b", kB, {"02:00:00:00:00:0a"})}),
              (std::vector<std::string>{"shared mac 02:00:00:00:00:0a: 2 hosts: a b"}));
    // Sorted as numbers, 9 and a apart: hosts holding either, in any order,
    // still group by their address.
    EXPECT_EQ(lines({host("a", kA, {"02:00:00:00:00:09"}), host("b", kB, {"02:00:00:00:00:0a"}),
                     host("c", "4c4c4544-0042-3510-8052-b4c04f563134", {"02:00:00:00:00:09"})}),
              (std::vector<std::string>{"shared mac 02:00:00:00:00:09: 2 hosts: a c"}));
}

// The JSON holds what the files hold, escaped: DEL and control characters
// as \u escapes, never raw.
TEST(ReportJson, NothingRawFromAFile) {
    const std::vector<HostFile> files = {host("pc\x7f\x01", kA, {"02:00:00:00:00:01"}, "v\"1\\")};
    std::string json;
    report::WriteJson(
        files, report::Findings(files, kNow, 7, {}, 1), [&](std::string_view piece) { json += piece; }, 1);
    EXPECT_NE(json.find("\"host\": \"pc\\u007f\\u0001\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"v\\\"1\\\\\""), std::string::npos) << json;
    EXPECT_EQ(json.find('\x7f'), std::string::npos);
}

TEST(ReportTime, IsoUtc) {
    EXPECT_EQ(report::IsoTime(0), "1970-01-01T00:00:00Z");
    EXPECT_EQ(report::IsoTime(951782400), "2000-02-29T00:00:00Z");
    EXPECT_EQ(report::IsoTime(kNow), "2027-01-15T08:00:00Z");
    EXPECT_EQ(report::IsoTime(-1), "1969-12-31T23:59:59Z");
}

}  // namespace
