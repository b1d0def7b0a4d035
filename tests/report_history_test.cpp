// What collection-report compares a folder with: an earlier report's CSV
// (--since), the hosts an inventory expects (--expect), and the threads
// that read the folder.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>

#include "base/parallel.h"
#include "cmd/collection-report/csv_reader.h"
#include "cmd/collection-report/history.h"
#include "mac_text.h"

namespace {

using report::EarlierHost;
using report::Finding;
using report::FindingKind;
using report::HostFile;

// The text handed over `piece` bytes at a time, as a file read in pieces.
auto pieces(std::string text, std::size_t piece = 65536) {
    return [text = std::move(text),
            piece](const std::function<bool(std::string_view)>& put) -> std::optional<base::Error> {
        for (std::size_t at = 0; at < text.size(); at += piece) {
            if (!put(std::string_view(text).substr(at, piece))) break;
        }
        return std::nullopt;
    };
}

std::vector<std::vector<std::string>> rows(const std::string& text, std::size_t piece, std::string* error = nullptr) {
    report::CsvReader csv;
    std::vector<std::vector<std::string>> out;
    const report::CsvRowSink sink = [&](std::vector<std::string>& fields, std::size_t line) {
        fields.insert(fields.begin(), std::to_string(line));
        out.push_back(fields);
        return std::optional<base::Error>{};
    };
    std::optional<base::Error> err;
    for (std::size_t at = 0; at < text.size() && !err; at += piece) err = csv.Feed(text.substr(at, piece), sink);
    if (!err) err = csv.Finish(sink);
    if (error != nullptr) *error = err ? err->text : "";
    return out;
}

TEST(ReportCsvReader, FieldsAsSpreadsheetsWriteThem) {
    using Rows = std::vector<std::vector<std::string>>;
    struct Case {
        const char* what;
        std::string text;
        Rows expected;  // each row: its line, then its fields
    };
    const Case cases[] = {
        {"quoted, CR LF", "\"a\",\"b\"\r\n\"c\",\"\"\r\n", Rows{{"1", "a", "b"}, {"2", "c", ""}}},
        {"unquoted, LF, no last line end", "a,b\nc,d", Rows{{"1", "a", "b"}, {"2", "c", "d"}}},
        {"a byte-order mark, semicolons", "\xEF\xBB\xBFh;x\r\n1;2\r\n", Rows{{"1", "h", "x"}, {"2", "1", "2"}}},
        {"tabs", "h\tx\n1\t2\n", Rows{{"1", "h", "x"}, {"2", "1", "2"}}},
        {"quotes, separators and line ends inside quotes", "\"a \"\"q\"\", b\",\"x\r\ny\"\nz,w\n",
         Rows{{"1", "a \"q\", b", "x\r\ny"}, {"3", "z", "w"}}},
        {"empty lines are no rows; an empty last field is one", "a,\n\n\nb,c\n", Rows{{"1", "a", ""}, {"4", "b", "c"}}},
        {"a comma in a semicolon file is text", "h;x\n1,5;2\n", Rows{{"1", "h", "x"}, {"2", "1,5", "2"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Whole, and a byte at a time: a quote, a CR LF or the mark split
        // between two reads changes nothing.
        std::string error;
        EXPECT_EQ(rows(c.text, 65536, &error), c.expected);
        EXPECT_EQ(error, "");
        EXPECT_EQ(rows(c.text, 1, &error), c.expected);
        EXPECT_EQ(error, "");
    }
}

TEST(ReportCsvReader, BrokenCsvSaysItsLine) {
    const std::pair<std::string, std::string> cases[] = {
        {"a,b\n\"c,d\n", "line 2: a quoted field that never ends"},
        {"a,b\nc,d\"e\n", "line 2: a quote inside a field that does not begin with one"},
        {"a,b\n\"c\"d,e\n", "line 2: text after a closing quote"},
        // Once the separator is known, another one after a closing quote is text.
        {"a;b\n\"c\",d;e\n", "line 2: text after a closing quote"},
        {"a,b\nc\n", "line 2: 1 field, where the first line has 2"},
        {"a,b\nc,d,e\n", "line 2: 3 fields, where the first line has 2"},
        {"a,b\nc,d\n\n\"e\nf\"\n", "line 4: 1 field, where the first line has 2"},
        {"a,b\nc,d\ne", "line 3: 1 field, where the first line has 2"},
        {"\xEF\xBB"
         "a,b\n",
         "line 1: a broken byte-order mark"},
        {"a,b\nc,d\n" + std::string(report::kMaxCsvFields, ',') + "\n", "line 3: more than 256 fields"},
        {"a\n" + std::string(report::kMaxCsvField + 1, 'x') + "\n", "line 2: a field longer than 2097152 bytes"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(expected);
        std::string error;
        (void)rows(text, 4096, &error);
        EXPECT_EQ(error, expected);
    }
    // The longest field and the most fields are taken.
    std::string error;
    EXPECT_EQ(rows(std::string(report::kMaxCsvField, 'x') + "\n", 4096, &error).size(), 1u);
    EXPECT_EQ(error, "");
    EXPECT_EQ(rows(std::string(report::kMaxCsvFields - 1, ',') + "\n", 4096, &error).size(), 1u);
    EXPECT_EQ(error, "");
}

const std::string kA = "4c4c4544-0042-3510-8052-b4c04f563132";
const std::string kB = "4c4c4544-0042-3510-8052-b4c04f563133";

TEST(ReportEarlier, TheCsvThisCommandWritesAndASpreadsheetsCopy) {
    const std::string written =
        "host,file_time,version,uuid,mac_addresses,pci_adapters,adapters,status\r\n"
        "\"'=pc\",\"2026-12-01T06:00:00Z\",\"v1\",\"" +
        kA +
        "\",\"02:00:00:00:00:02 02:00:00:00:00:01\",\"2\",\"3\",\"ok\"\r\n"
        "\"pc-bad\",\"2026-12-01T06:00:00Z\",\"\",\"\",\"\",\"\",\"\",\"not UTF-8 (offset 3)\"\r\n";
    // Saved again: a mark, semicolons, quotes only where needed, columns
    // reordered, upper case, a column of its own.
    const std::string saved =
        "\xEF\xBB\xBFStatus;UUID;Host;Notes;MAC_Addresses;File_Time\n"
        "ok;" +
        kA +
        ";'=pc;x;02:00:00:00:00:01 02:00:00:00:00:02;2026-12-01T06:00:00Z\n"
        "\"not UTF-8; (offset 3)\";;pc-bad;;;2026-12-01T06:00:00Z\n";
    for (const std::string& text : {written, saved}) {
        const auto read = report::ReadEarlierReport(pieces(text, 7));
        ASSERT_TRUE(read) << read.error().text;
        ASSERT_EQ(read->size(), 2u);
        const EarlierHost& pc = (*read)[0];
        EXPECT_EQ(pc.host, "=pc");
        EXPECT_TRUE(pc.ok);
        EXPECT_EQ(pc.uuid, kA);
        EXPECT_EQ(testing_macs::Texts(pc.macs), (std::vector<std::string>{"02:00:00:00:00:01", "02:00:00:00:00:02"}));
        EXPECT_EQ(pc.fileTime, "2026-12-01T06:00:00Z");
        EXPECT_EQ((*read)[1].host, "pc-bad");
        EXPECT_FALSE((*read)[1].ok);
    }
}

// Rows as a person or a spreadsheet may leave them, each read as meant.
TEST(ReportEarlier, EachRowAsItWasMeant) {
    const std::string m1 = "02:00:00:00:00:01";
    const std::string m2 = "02:00:00:00:00:02";
    struct Case {
        const char* name;
        std::string header;
        std::string row;
        std::string host;
        bool ok;
        std::vector<std::string> macs;
    };
    const std::string header = "host,file_time,uuid,mac_addresses,status\n";
    const Case cases[] = {
        {"a formula's @ kept from the spreadsheet", header, "'@pc,t," + kA + "," + m1 + ",ok", "@pc", true, {m1}},
        {"a formula's - kept", header, "'-pc,t," + kA + "," + m1 + ",ok", "-pc", true, {m1}},
        {"a quote before anything else is the name's", header, "'pc,t," + kA + "," + m1 + ",ok", "'pc", true, {m1}},
        {"a status in capitals behind a blank", header, "pc,t," + kA + "," + m1 + ", OK", "pc", true, {m1}},
        {"a status behind a tab", header, "pc,t," + kA + "," + m1 + ",\tok\t", "pc", true, {m1}},
        {"a status that is not ok", header, "pc,t," + kA + "," + m1 + ",okay", "pc", false, {}},
        {"an address twice, once",
         header,
         "pc,t," + kA + "," + m2 + " " + m1 + "  " + m2 + ",ok",
         "pc",
         true,
         {m1, m2}},
        {"header names behind blanks",
         " host , file_time ,uuid,\tmac_addresses,status \n",
         "pc,t," + kA + "," + m1 + ",ok",
         "pc",
         true,
         {m1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = report::ReadEarlierReport(pieces(c.header + c.row + "\n"));
        ASSERT_TRUE(read) << read.error().text;
        ASSERT_EQ(read->size(), 1u);
        EXPECT_EQ((*read)[0].host, c.host);
        EXPECT_EQ((*read)[0].ok, c.ok);
        EXPECT_EQ(testing_macs::Texts((*read)[0].macs), c.macs);
    }
}

// The most addresses a row may hold, and one more.
TEST(ReportEarlier, AtMostSoManyAddressesARow) {
    const auto rowOf = [](std::size_t count) {
        std::string macs;
        for (std::size_t i = 0; i < count; ++i) {
            char mac[18];
            (void)std::snprintf(mac, sizeof mac, "02:00:00:%02x:%02x:%02x", static_cast<unsigned>(i >> 16) & 0xFF,
                                static_cast<unsigned>(i >> 8) & 0xFF, static_cast<unsigned>(i) & 0xFF);
            macs += (i == 0 ? "" : " ") + std::string(mac);
        }
        return "host,file_time,uuid,mac_addresses,status\npc,t," + kA + "," + macs + ",ok\n";
    };
    const auto most = report::ReadEarlierReport(pieces(rowOf(document::kMaxMacAddresses), 65536));
    ASSERT_TRUE(most) << most.error().text;
    EXPECT_EQ((*most)[0].macs.size(), document::kMaxMacAddresses);
    const auto over = report::ReadEarlierReport(pieces(rowOf(document::kMaxMacAddresses + 1), 65536));
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().text, "line 2: more than 1024 MAC addresses");
}

TEST(ReportEarlier, ACsvThatCannotBeReadSaysWhy) {
    const std::string header = "host,file_time,uuid,mac_addresses,status\n";
    const std::pair<std::string, std::string> cases[] = {
        {"", "line 1: no header"},
        {"host,uuid,mac_addresses,status\n", "line 1: no column file_time in the header"},
        {header + "a,t," + kA + ",02:00:00:00:00:01,ok\nb,t,not-a-uuid,02:00:00:00:00:01,ok\n",
         "line 3: the uuid is not one"},
        {header + "a,t," + kA + ",02:00:00:00:00:01 02-00-00-00-00-02,ok\n", "line 2: a MAC address that is not one"},
        {header + ",t,,,bad\n", "line 2: no host"},
        {header + "a,\"t\n", "line 2: a quoted field that never ends"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(expected);
        const auto read = report::ReadEarlierReport(pieces(text));
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().text, expected);
    }
    // Two rows of one name (PC01.txt beside pc01.txt on a share read from
    // Linux): the first is kept, as the folder's first file of the name is.
    const auto twice = report::ReadEarlierReport(pieces(header + "PC,t1,,,bad\npc,t2,,,bad\nb,t,,,bad\n"));
    ASSERT_TRUE(twice);
    ASSERT_EQ(twice->size(), 2u);
    EXPECT_EQ((*twice)[1].host, "PC");
    EXPECT_EQ((*twice)[1].fileTime, "t1");
    // A read that fails is the error.
    const auto failing = [](const std::function<bool(std::string_view)>&) {
        return std::optional<base::Error>{base::Error{"Permission denied"}};
    };
    EXPECT_EQ(report::ReadEarlierReport(failing).error().text, "Permission denied");
}

HostFile host(std::string name, std::string uuid, std::vector<std::string> macs) {
    return {std::move(name), 0, document::Identity{"v1", std::move(uuid), testing_macs::Octets(macs), 1, 1}};
}

EarlierHost earlier(std::string name, std::string uuid, std::vector<std::string> macs) {
    return {std::move(name), "2026-12-01T06:00:00Z", true, std::move(uuid), testing_macs::Octets(macs)};
}

std::vector<std::tuple<FindingKind, std::string, std::string, std::vector<std::size_t>>> flat(
    const std::vector<Finding>& found) {
    std::vector<std::tuple<FindingKind, std::string, std::string, std::vector<std::size_t>>> out;
    for (const Finding& f : found) out.emplace_back(f.kind, f.subject, f.detail, f.hosts);
    return out;
}

TEST(ReportChanges, UuidAddressesNewAndGone) {
    const std::string m1 = "02:00:00:00:00:01", m2 = "02:00:00:00:00:02", m3 = "02:00:00:00:00:03";
    const std::vector<HostFile> now = {
        host("board", kB, {m1}),     // a new board: another UUID
        host("card", kA, {m3, m2}),  // a new network card: m1 out, m3 in
        host("fresh", kA, {m1}),     // no row then
        {"now-bad", 0, std::unexpected(base::Error{"x"})},
        host("SAME", kA, {m1, m1}),  // its name in another case, an address listed twice
        host("was-bad", kB, {m1}),
    };
    const std::vector<EarlierHost> then = {
        earlier("board", kA, {m1}),   earlier("card", kA, {m1, m2}), earlier("gone", kA, {m1}),
        earlier("now-bad", kA, {m1}), earlier("same", kA, {m1}),     {"was-bad", "", false, "", {}},
    };
    using F = FindingKind;
    EXPECT_EQ(flat(report::ChangeFindings(now, then)), flat({{F::UuidChanged, kB, kA, {0}},
                                                             {F::MacsChanged, m3, m1, {1}},
                                                             {F::GoneHost, "gone", "2026-12-01T06:00:00Z", {}},
                                                             {F::NewHost, "fresh", "", {2}}}));
    // Nothing changed: nothing found.
    EXPECT_TRUE(report::ChangeFindings({host("a", kA, {m1, m2})}, {earlier("A", kA, {m1, m2})}).empty());
}

TEST(ReportExpected, AListAndTheInventoriesExports) {
    const std::vector<std::string> expected = {"dns-name", "pc01", "pc02"};
    const std::string cases[] = {
        // One name a line: a mark, blanks, empty lines, a name twice in
        // other cases, a DNS name.
        "\xEF\xBB\xBF pc01 \r\n\r\nPC02\r\npc02\r\ndns-name.corp.example\r\n",
        // Get-ADComputer | Export-Csv: the Name column, not DNSHostName.
        "\"DistinguishedName\",\"DNSHostName\",\"Enabled\",\"Name\"\r\n"
        "\"CN=PC01,DC=corp\",\"x.corp\",\"True\",\"PC01\"\r\n\"CN=PC02,DC=corp\",\"y.corp\",\"True\",\"PC02\"\r\n"
        "\"CN=DNS-NAME,DC=corp\",\"z.corp\",\"True\",\"DNS-NAME\"\r\n",
        // Intune's device export.
        "Device ID,Device name,OS\r\npc01-id,PC01,Windows\r\n2,pc02,Windows\r\n3,dns-name,Windows\r\n",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        const auto read = report::ReadExpectedHosts(pieces(text, 3));
        ASSERT_TRUE(read) << read.error().text;
        std::vector<std::string> keys;
        for (const std::string& name : *read) keys.push_back(report::NameKey(name));
        EXPECT_EQ(keys, expected);
    }
    EXPECT_EQ(report::ReadExpectedHosts(pieces("pc01\npc02,pc03\n")).error().text,
              "line 2: 2 fields, where the first line has 1");
    EXPECT_EQ(report::ReadExpectedHosts(pieces("id,os\n1,w\n")).error().text,
              "line 1: a CSV without a name column (Name, Device name, ComputerName)");
    EXPECT_EQ(report::ReadExpectedHosts(pieces("pc01\n" + std::string(256, 'x') + "\n")).error().text,
              "line 2: a name longer than 255 bytes");
    // A row without a name, and a line of only "", are no hosts; a file of
    // only the start of a byte-order mark is no list.
    EXPECT_EQ(report::ReadExpectedHosts(pieces("Name,OS\n,Windows\npc01,Windows\n")).value(),
              std::vector<std::string>{"pc01"});
    EXPECT_EQ(report::ReadExpectedHosts(pieces("pc01\n\"\"\npc02\n")).value(),
              (std::vector<std::string>{"pc01", "pc02"}));
    EXPECT_EQ(report::ReadExpectedHosts(pieces("\xEF\xBB")).error().text, "line 1: a broken byte-order mark");

    using F = FindingKind;
    const std::vector<HostFile> files = {host("PC01", kA, {}), host("stranger", kB, {})};
    EXPECT_EQ(flat(report::ExpectFindings(files, {"pc01.corp.example", "pc02"})),
              flat({{F::UnreportedHost, "pc02", "", {}}, {F::UnknownHost, "stranger", "", {1}}}));
}

TEST(ReportNames, AsWindowsComparesComputerNames) {
    EXPECT_EQ(report::NameKey("PC-01"), report::NameKey("pc-01"));
    EXPECT_EQ(report::NameKey("PC-01.corp.example"), "pc-01");
    EXPECT_NE(report::NameKey("pc-01"), report::NameKey("pc-1"));
    // Bytes past ASCII are compared as they are.
    EXPECT_NE(report::NameKey("\xC3\x84"), report::NameKey("\xC3\xA4"));
}

TEST(ReportParallel, EveryItemOnceOnAtMostSoManyThreads) {
    for (const unsigned threads : {1U, 4U, 64U}) {
        for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{1000}}) {
            SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(count) + " items");
            std::vector<std::atomic<int>> seen(count);
            std::mutex lock;
            std::set<unsigned> workers;
            base::ForEachInParallel(count, threads, [&](std::size_t item, unsigned worker) {
                seen[item].fetch_add(1);
                const std::lock_guard<std::mutex> held(lock);
                workers.insert(worker);
            });
            for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(seen[i].load(), 1) << i;
            EXPECT_LE(workers.size(), std::min<std::size_t>(threads, count));
            if (!workers.empty()) {
                EXPECT_LT(*workers.rbegin(), threads);
            }
        }
    }
}

}  // namespace

namespace {

// Windows PowerShell 5.1's Export-Csv writes a type line first unless told
// not to ("Export-Csv"): both readers pass it over, in any pieces.
TEST(ReportExpected, PowerShellsTypeLineIsPassedOver) {
    const std::string expect =
        "#TYPE Selected.Microsoft.ActiveDirectory.Management.ADComputer\r\n\"Name\",\"DNSHostName\"\r\n"
        "\"PC01\",\"pc01.corp\"\r\n\"PC02\",\"pc02.corp\"\r\n";
    const std::string since =
        "#TYPE System.Management.Automation.PSCustomObject\r\n"
        "\"host\",\"file_time\",\"uuid\",\"mac_addresses\",\"status\"\r\n"
        "\"PC01\",\"t\",\"" +
        kA + "\",\"02:00:00:00:00:01\",\"ok\"\r\n";
    for (const std::size_t piece : {std::size_t{1}, std::size_t{5}, std::size_t{65536}}) {
        SCOPED_TRACE(piece);
        const auto hosts = report::ReadExpectedHosts(pieces(expect, piece));
        ASSERT_TRUE(hosts) << hosts.error().text;
        EXPECT_EQ(*hosts, (std::vector<std::string>{"PC01", "PC02"}));
        const auto rows = report::ReadEarlierReport(pieces(since, piece));
        ASSERT_TRUE(rows) << rows.error().text;
        ASSERT_EQ(rows->size(), 1u);
        EXPECT_EQ((*rows)[0].uuid, kA);
    }
    // Only a first line, as Export-Csv writes it: unquoted, "#TYPE " and a
    // name. A header line counts from 1 all the same.
    EXPECT_EQ(report::ReadExpectedHosts(pieces("Name,OS\n#TYPE x\n")).error().text,
              "line 2: 1 field, where the first line has 2");
    EXPECT_EQ(report::ReadEarlierReport(pieces("#TYPE x\nhost,uuid\n")).error().text,
              "line 2: no column file_time in the header");
}

// Two files of one key (PC01.txt beside pc01.TXT, PC01.corp.txt or
// PC01.0.txt): a finding naming both, and neither stands in for the host
// against an earlier report or the expected hosts.
TEST(ReportDuplicates, TwoFilesOfOneKeyNameBothAndNeitherIsTaken) {
    const std::string m1 = "02:00:00:00:00:01", m2 = "02:00:00:00:00:02";
    std::vector<HostFile> files = {host("other", kB, {m2}), host("PC01", kA, {m1}), host("PC01.evil", kB, {m2})};
    using F = FindingKind;
    EXPECT_EQ(flat(report::DuplicateFindings(files)), flat({{F::DuplicateHost, "pc01", "", {1, 2}}}));
    // Against an earlier report: no change, neither new nor gone.
    EXPECT_TRUE(report::ChangeFindings(files, {earlier("other", kB, {m2}), earlier("pc01", kB, {m1, m2})}).empty());
    // Against the expected hosts: neither unreported nor unknown.
    EXPECT_TRUE(report::ExpectFindings(files, {"other", "PC01"}).empty());
    // Without the second file, the host is itself again.
    files.pop_back();
    EXPECT_TRUE(report::DuplicateFindings(files).empty());
    EXPECT_EQ(flat(report::ChangeFindings(files, {earlier("other", kB, {m2}), earlier("pc01", kB, {m1})})),
              flat({{F::UuidChanged, kA, kB, {1}}}));

    // Two rows of one key in an earlier report: neither is compared, and
    // the host is not new.
    const auto rows = report::ReadEarlierReport(pieces("host,file_time,uuid,mac_addresses,status\nPC01,t," + kB + "," +
                                                       m1 + ",ok\npc01.corp,t," + kB + "," + m1 + ",ok\n"));
    ASSERT_TRUE(rows) << rows.error().text;
    ASSERT_EQ(rows->size(), 1u);
    EXPECT_TRUE((*rows)[0].duplicated);
    EXPECT_TRUE(report::ChangeFindings(files, {earlier("other", kB, {m2}), (*rows)[0]}).empty());
}

// --since takes the report's own --json: its hosts, as the CSV gives them,
// read an object at a time whatever the pieces; what else it holds passed
// over; each way not to be one says why.
TEST(ReportEarlier, TheReportsOwnJson) {
    const std::string good =
        "\xEF\xBB\xBF{\n  \"report_time\": \"2027-01-03T06:00:00Z\",\n  \"report_version\": \"1.0.0\",\n"
        "  \"hosts\": [\n    {\"host\": \"PC01\", \"source\": \"PC01.txt\", \"file_time\": \"2027-01-02T06:00:00Z\", "
        "\"status\": \"ok\", \"version\": \"unknown\", \"uuid\": \"" +
        kA +
        "\", \"mac_addresses\": "
        "[\"02:00:00:00:00:02\", \"02:00:00:00:00:01\"], \"pci_adapters\": 1, \"adapters\": null},\n"
        "    {\"host\": \"pc-bad\", \"source\": \"pc-bad.txt\", \"file_time\": null, \"status\": \"not "
        "{\\\"json\\\"]\", "
        "\"version\": null, \"uuid\": null, \"mac_addresses\": null, \"pci_adapters\": null, \"adapters\": null}\n  "
        "],\n"
        "  \"findings\": [{\"kind\": \"x\", \"value\": \"[{\", \"detail\": null, \"hosts\": [\"PC01\"]}]\n}\n";
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{65536}}) {
        SCOPED_TRACE(piece);
        const auto read = report::ReadEarlierReport(pieces(good, piece));
        ASSERT_TRUE(read) << read.error().text;
        ASSERT_EQ(read->size(), 2u);
        // Sorted by key: pc-bad before pc01.
        EXPECT_EQ((*read)[1].host, "PC01");
        EXPECT_EQ((*read)[1].fileTime, "2027-01-02T06:00:00Z");
        EXPECT_TRUE((*read)[1].ok);
        EXPECT_EQ((*read)[1].uuid, kA);
        EXPECT_EQ(testing_macs::Texts((*read)[1].macs),
                  (std::vector<std::string>{"02:00:00:00:00:01", "02:00:00:00:00:02"}));
        EXPECT_EQ((*read)[0].host, "pc-bad");
        EXPECT_FALSE((*read)[0].ok);
    }
    const auto with = [&](std::string_view from, std::string_view to) {
        std::string text = good;
        const auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    const std::string longest(report::kMaxHostObject, ' ');
    const std::pair<std::string, std::string> bad[] = {
        {with("\"status\": \"ok\", ", ""), "host 1: no \"status\""},
        {with("\"02:00:00:00:00:02\"", "\"02-00-00-00-00-02\""), "host 1: a MAC address that is not one"},
        {with("\"02:00:00:00:00:02\"", "2"), "host 1: a MAC address that is not one"},
        {with("\"host\": \"PC01\"", "\"host\": 1"), "host 1: \"host\" is of the wrong type"},
        {with("\"host\": \"PC01\"", "\"host\": \"PC01\", \"host\": \"PC02\""), "host 1: two \"host\" members"},
        {with("\"hosts\"", "\"hostz\""), "no \"hosts\" in the report's JSON"},
        {with("\"hosts\": [", "\"hosts\": [1, "), "an element of \"hosts\" is not an object (offset "},
        {with("\"hosts\": [", "\"hosts\": {\"a\": 1}, \"x\": ["), "\"hosts\" is not an array (offset "},
        {with("\"findings\"", "\"hosts\": [], \"findings\""), "two \"hosts\" members (offset "},
        {good.substr(0, good.size() / 2), "unexpected end of JSON input"},
        {good + "{}", "text after the document (offset "},
        // An object of the bound is read; one byte more is refused.
        {with("\"adapters\": null}", "\"adapters\": null" + std::string(report::kMaxHostObject, ' ') + "}"),
         "an element of \"hosts\" is longer than 1048576 bytes (offset "},
    };
    for (const auto& [text, reason] : bad) {
        SCOPED_TRACE(reason);
        const auto read = report::ReadEarlierReport(pieces(text, 4096));
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().text.substr(0, reason.size()), reason);
    }
    // The largest object taken: exactly the bound.
    const std::string first = "{\"host\": \"PC01\"";
    const std::size_t start = good.find(first);
    const std::size_t end = good.find('}', start) + 1;
    const std::size_t size = end - start;
    const std::string padded =
        with("\"adapters\": null}", "\"adapters\": null" + std::string(report::kMaxHostObject - size, ' ') + "}");
    const auto atBound = report::ReadEarlierReport(pieces(padded, 4096));
    EXPECT_TRUE(atBound) << atBound.error().text;
}

}  // namespace
