// The report's reader of collected files: every document the command writes
// in its scenarios reads back as the reference parser sees it, and each way
// a file can fail to be one gives its reason.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "document/reader.h"
#include "json_reference.h"
#include "mac_text.h"

namespace {

using document::ReadDocument;

std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

const reference::Value* member(const reference::Value& object, std::string_view key) {
    for (std::size_t i = 0; i < object.keys.size(); ++i) {
        if (object.keys[i] == key) return &object.elements[i];
    }
    return nullptr;
}

// A document cut short is refused, as the reference parser refuses it.
TEST(ReportDocument, EveryScenarioDocumentReadsAsTheReferenceParserSeesIt) {
    const std::filesystem::path scenarios = SCENARIOS_DIR;
    if (!std::filesystem::exists(scenarios)) GTEST_SKIP() << "no scenarios at " << scenarios;
    int read = 0;
    for (const auto& entry : std::filesystem::directory_iterator(scenarios)) {
        const auto path = entry.path() / "expect.collection.txt";
        if (!std::filesystem::exists(path)) continue;
        std::string text = readAll(path);
        const std::string version = "0123456789abcdef0123456789abcdef01234567";
        if (const auto at = text.find("@VERSION@"); at != std::string::npos) text.replace(at, 9, version);
        SCOPED_TRACE(path.string());
        const auto doc = ReadDocument(text);
        const auto parsed = reference::ParseJson(text);
        ASSERT_TRUE(parsed.has_value());
        if (!parsed->has_value()) {
            // A scenario whose write fails expects a file cut short.
            EXPECT_FALSE(doc.has_value());
            continue;
        }
        ASSERT_TRUE(doc.has_value()) << doc.error().text;
        const reference::Value& root = **parsed;
        const auto count = [&](std::string_view key) {
            const reference::Value* list = member(root, key);
            return list->kind == reference::Value::Kind::Null ? 0 : list->elements.size();
        };
        EXPECT_EQ(doc->version, member(root, "version")->text);
        const reference::Value* identity = member(root, "hostinfo_value");
        EXPECT_EQ(doc->uuid, member(*identity, "uuid")->text);
        std::vector<std::string> macs;
        for (const auto& mac : member(*identity, "mac_addresses")->elements) macs.push_back(mac.text);
        EXPECT_EQ(testing_macs::Texts(doc->macs), macs);
        EXPECT_EQ(doc->pciAdapters, count("pci_only_interfaces"));
        EXPECT_EQ(doc->adapters, count("all_interfaces"));
        ++read;
    }
    EXPECT_GT(read, 10);
}

// A small document, and copies of it with one thing wrong.
const std::string kGood = R"({
    "pci_only_interfaces": [
        {"Name": "Ethernet", "InterfaceDescription": "Intel", "PnPDeviceID": "PCI\\VEN_8086", "MacAddress": "02:1a:2b:3c:4d:5e"}
    ],
    "all_interfaces": null,
    "hostinfo_value": {"mac_addresses": ["02:1a:2b:3c:4d:5e", "02:aa:bb:cc:dd:ee"], "uuid": "4c4c4544-0042-3510-8052-b4c04f563132"},
    "version": "0123456789abcdef0123456789abcdef01234567"
})";

std::string with(std::string_view from, std::string_view to) {
    std::string text = kGood;
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
}

TEST(ReportDocument, ReadsTheSmallDocument) {
    const auto doc = ReadDocument(kGood);
    ASSERT_TRUE(doc.has_value()) << doc.error().text;
    EXPECT_EQ(doc->version, "0123456789abcdef0123456789abcdef01234567");
    EXPECT_EQ(doc->uuid, "4c4c4544-0042-3510-8052-b4c04f563132");
    EXPECT_EQ(testing_macs::Texts(doc->macs), (std::vector<std::string>{"02:1a:2b:3c:4d:5e", "02:aa:bb:cc:dd:ee"}));
    EXPECT_EQ(doc->pciAdapters, 1u);
    EXPECT_EQ(doc->adapters, 0u);
}

struct BadCase {
    const char* what;
    std::string text;
    std::string reason;  // the start of the error's text
};

TEST(ReportDocument, EachWayNotToBeADocumentGivesItsReason) {
    std::string deep = R"({"version": )" + std::string(100000, '[');
    const BadCase cases[] = {
        {"empty", "", "unexpected end of JSON input"},
        {"an array", "[]", "not a JSON object (offset 0)"},
        {"a byte order mark", "\xEF\xBB\xBF" + kGood, "not a JSON object (offset 0)"},
        {"invalid UTF-8", with("Intel", "Int\xC3l"), "not UTF-8 (offset "},
        {"an overlong form", with("Intel", "\xC0\xAF"), "not UTF-8"},
        {"deep nesting", deep, "\"version\" is not a string (offset 12)"},
        {"a number for a string", with(R"("0123456789abcdef0123456789abcdef01234567")", "1"),
         "\"version\" is not a string"},
        {"an object for the uuid", with(R"("4c4c4544-0042-3510-8052-b4c04f563132")", "{}"), "\"uuid\" is not a string"},
        {"a duplicate key",
         with(R"("version": "0123456789abcdef0123456789abcdef01234567")",
              R"("version": "0123456789abcdef0123456789abcdef01234567", "version": "v2")"),
         "duplicate key \"version\""},
        {"a duplicate key in a record", with(R"("Name": "Ethernet")", R"("Name": "Ethernet", "Name": "x")"),
         "duplicate key \"Name\" in an adapter"},
        {"an unknown key",
         with(R"("version": "0123456789abcdef0123456789abcdef01234567")",
              R"("version": "0123456789abcdef0123456789abcdef01234567", "extra": 1)"),
         "unknown key (offset"},
        {"a missing key",
         with(R"(,
    "version": "0123456789abcdef0123456789abcdef01234567")",
              ""),
         "missing key \"version\""},
        {"a record without its MAC", with(R"(, "MacAddress": "02:1a:2b:3c:4d:5e")", ""),
         "missing key \"MacAddress\" in an adapter"},
        {"a record that is a string",
         with(
             R"({"Name": "Ethernet", "InterfaceDescription": "Intel", "PnPDeviceID": "PCI\\VEN_8086", "MacAddress": "02:1a:2b:3c:4d:5e"})",
             R"("x")"),
         "an adapter of \"pci_only_interfaces\" is not an object"},
        {"a list that is an object", with(R"("all_interfaces": null)", R"("all_interfaces": {})"),
         "\"all_interfaces\" is neither null nor an array"},
        {"an upper-case uuid", with("4c4c4544-0042", "4C4C4544-0042"), "\"uuid\" is not a canonical UUID"},
        {"a short uuid", with("-b4c04f563132", "-b4c04f56313"), "\"uuid\" is not a canonical UUID"},
        {"a MAC with dashes", with(R"(["02:1a:2b:3c:4d:5e")", R"(["02-1A-2B-3C-4D-5E")"),
         "a MAC address is not canonical"},
        {"a MAC that is a number", with(R"(["02:1a:2b:3c:4d:5e")", "[1"), "a MAC address is not a string"},
        {"no MAC address", with(R"(["02:1a:2b:3c:4d:5e", "02:aa:bb:cc:dd:ee"])", "[]"), "\"mac_addresses\" is empty"},
        {"no uuid", with(R"(, "uuid": "4c4c4544-0042-3510-8052-b4c04f563132")", ""), "missing key \"uuid\""},
        {"text after the document", kGood + "{}", "invalid character '{' after top-level value"},
        {"a document cut short", kGood.substr(0, kGood.size() / 2), "unexpected end of JSON input"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto doc = ReadDocument(c.text);
        ASSERT_FALSE(doc.has_value());
        EXPECT_EQ(doc.error().text.substr(0, c.reason.size()), c.reason) << doc.error().text;
    }
}

// The offset a reason gives is where the value or key at fault starts.
TEST(ReportDocument, TheReasonSaysWhereTheFaultIs) {
    struct Case {
        const char* what;
        std::string text;
        std::string_view at;  // the text at the offset
        std::string reason;   // before " (offset N)"
    };
    const std::string uuid = R"("4c4c4544-0042-3510-8052-b4c04f563132")";
    const Case cases[] = {
        {"an unknown key",
         with(R"("version": "0123456789abcdef0123456789abcdef01234567")",
              R"("version": "0123456789abcdef0123456789abcdef01234567", "extra": 1)"),
         R"("extra")", "unknown key"},
        // The second of the two, where the key starts, not where its value does.
        {"a key given twice",
         with(R"("version": "0123456789abcdef0123456789abcdef01234567")",
              R"("version": "0123456789abcdef0123456789abcdef01234567", "version": "v2")"),
         R"("version": "v2")", "duplicate key \"version\""},
        {"a uuid with a letter past f", with("b4c04f563132", "b4c04f56313g"), R"("4c4c4544)",
         "\"uuid\" is not a canonical UUID"},
        {"a uuid one digit longer", with("b4c04f563132", "b4c04f5631320"), R"("4c4c4544)",
         "\"uuid\" is not a canonical UUID"},
        {"a uuid as a urn", with(uuid, R"("urn:uuid:4c4c4544-0042-3510-8052-b4c04f563132")"), R"("urn)",
         "\"uuid\" is not a canonical UUID"},
        {"a MAC whose last separator differs", with(R"("02:aa:bb:cc:dd:ee")", R"("02:aa:bb:cc:dd-ee")"),
         R"("02:aa:bb:cc:dd-ee")", "a MAC address is not canonical"},
        {"a MAC with a letter past f", with(R"("02:aa:bb:cc:dd:ee")", R"("02:aa:bb:cc:dd:eg")"),
         R"("02:aa:bb:cc:dd:eg")", "a MAC address is not canonical"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto doc = ReadDocument(c.text);
        ASSERT_FALSE(doc.has_value());
        const std::size_t at = c.text.find(c.at);
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(doc.error().text, c.reason + " (offset " + std::to_string(at) + ")");
    }
}

// What collection.exe writes and the schema takes, and nothing looser: a
// version is a commit's 40 lowercase hex digits or "unknown"; the PCI list
// is null or holds PCI adapters, each MAC address empty or canonical.
TEST(ReportDocument, TakesOnlyWhatTheSchemaTakes) {
    const std::string v = R"("version": "0123456789abcdef0123456789abcdef01234567")";
    struct Case {
        const char* what;
        std::string text;
        std::string reason;  // empty: taken
    };
    const std::string notVersion = "\"version\" is not a commit's 40 hex digits or unknown";
    const std::string pci = R"("PnPDeviceID": "PCI\\VEN_8086")";
    const std::string pciMac = R"("MacAddress": "02:1a:2b:3c:4d:5e"})";
    const Case cases[] = {
        {"unknown", with(v, R"("version": "unknown")"), ""},
        {"a word", with(v, R"("version": "hello world")"), notVersion},
        {"Unknown", with(v, R"("version": "Unknown")"), notVersion},
        {"39 digits", with(v, R"("version": "0123456789abcdef0123456789abcdef0123456")"), notVersion},
        {"41 digits", with(v, R"("version": "0123456789abcdef0123456789abcdef012345670")"), notVersion},
        {"upper case", with(v, R"("version": "0123456789ABCDEF0123456789ABCDEF01234567")"), notVersion},
        {"64 digits", with(v, R"("version": "0123456789abcdef0123456789abcdef012345670123456789abcdef01234567")"),
         notVersion},
        {"escaped digits", with(v, R"("version": "\u0030123456789abcdef0123456789abcdef01234567")"), ""},
        {"an empty PCI list", with(R"("pci_only_interfaces": [)", R"("pci_only_interfaces": [], "x": [)"),
         "\"pci_only_interfaces\" is empty, not null"},
        {"a PCI adapter not of PCI", with(pci, R"("PnPDeviceID": "USB\\VID_0B95")"),
         "\"PnPDeviceID\" in an adapter of \"pci_only_interfaces\" does not begin with PCI"},
        {"a PCI adapter in lower case", with(pci, R"("PnPDeviceID": "pci\\VEN_8086")"),
         "\"PnPDeviceID\" in an adapter of \"pci_only_interfaces\" does not begin with PCI"},
        {"a PCI adapter's id escaped", with(pci, R"("PnPDeviceID": "\u0050CI\\VEN_8086")"),
         "\"PnPDeviceID\" in an adapter of \"pci_only_interfaces\" does not begin with PCI"},
        {"a PCI adapter's id a number", with(pci, R"("PnPDeviceID": 1)"), "\"PnPDeviceID\" is not a string"},
        {"a PCI adapter without an address", with(pciMac, R"("MacAddress": ""})"), ""},
        {"a PCI adapter's address as reported", with(pciMac, R"("MacAddress": "02-1A-2B-3C-4D-5E"})"),
         "\"MacAddress\" in an adapter of \"pci_only_interfaces\" is neither empty nor canonical"},
        {"any adapter's address as reported",
         with(
             R"("all_interfaces": null)",
             R"("all_interfaces": [{"Name": "", "InterfaceDescription": "", "PnPDeviceID": "usb", "MacAddress": "02-1A"}])"),
         ""},
        {"no adapter at all", with(R"("all_interfaces": null)", R"("all_interfaces": [])"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto doc = ReadDocument(c.text);
        if (c.reason.empty()) {
            EXPECT_TRUE(doc.has_value()) << doc.error().text;
            continue;
        }
        ASSERT_FALSE(doc.has_value());
        EXPECT_EQ(doc.error().text.substr(0, c.reason.size()), c.reason) << doc.error().text;
    }
}

// What is kept of a host is bounded: the most MAC addresses a host may
// list, and one more.
TEST(ReportDocument, BoundsWhatItKeepsOfAHost) {
    const auto macs = [](std::size_t n) {
        std::string list = "[";
        for (std::size_t i = 0; i < n; ++i) {
            char mac[24];
            std::snprintf(mac, sizeof mac, "%s\"02:00:00:00:%02zx:%02zx\"", i == 0 ? "" : ", ", (i >> 8) & 0xff,
                          i & 0xff);
            list += mac;
        }
        return list + "]";
    };
    const std::string at = R"(["02:1a:2b:3c:4d:5e", "02:aa:bb:cc:dd:ee"])";
    const auto most = ReadDocument(with(at, macs(document::kMaxMacAddresses)));
    ASSERT_TRUE(most.has_value()) << most.error().text;
    EXPECT_EQ(most->macs.size(), document::kMaxMacAddresses);
    const std::string more = with(at, macs(document::kMaxMacAddresses + 1));
    const auto tooMany = ReadDocument(more);
    ASSERT_FALSE(tooMany.has_value());
    EXPECT_EQ(tooMany.error().text, "\"mac_addresses\" holds more than 1024 addresses (offset " +
                                        std::to_string(more.rfind(", \"02:") + 2) + ")");
}

TEST(ReportDocument, TheReasonNeverQuotesTheFile) {
    const std::string secret = "SECRET\x1b[31m";
    for (const std::string& text :
         {with(R"("version": "0123456789abcdef0123456789abcdef01234567")",
               R"("version": "0123456789abcdef0123456789abcdef01234567", ")" + secret + R"(": 1)"),
          with("4c4c4544-0042", secret)}) {
        const auto doc = ReadDocument(text);
        ASSERT_FALSE(doc.has_value());
        EXPECT_EQ(doc.error().text.find("SECRET"), std::string::npos) << doc.error().text;
    }
}

}  // namespace
