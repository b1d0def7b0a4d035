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
        EXPECT_EQ(doc->macs, macs);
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
    "version": "v1"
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
    EXPECT_EQ(doc->version, "v1");
    EXPECT_EQ(doc->uuid, "4c4c4544-0042-3510-8052-b4c04f563132");
    EXPECT_EQ(doc->macs, (std::vector<std::string>{"02:1a:2b:3c:4d:5e", "02:aa:bb:cc:dd:ee"}));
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
        {"a number for a string", with(R"("v1")", "1"), "\"version\" is not a string"},
        {"an object for the uuid", with(R"("4c4c4544-0042-3510-8052-b4c04f563132")", "{}"), "\"uuid\" is not a string"},
        {"a duplicate key", with(R"("version": "v1")", R"("version": "v1", "version": "v2")"),
         "duplicate key \"version\""},
        {"a duplicate key in a record", with(R"("Name": "Ethernet")", R"("Name": "Ethernet", "Name": "x")"),
         "duplicate key \"Name\" in an adapter"},
        {"an unknown key", with(R"("version": "v1")", R"("version": "v1", "extra": 1)"), "unknown key (offset"},
        {"a missing key",
         with(R"(,
    "version": "v1")",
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
        {"an unknown key", with(R"("version": "v1")", R"("version": "v1", "extra": 1)"), R"("extra")", "unknown key"},
        // The second of the two, where the key starts, not where its value does.
        {"a key given twice", with(R"("version": "v1")", R"("version": "v1", "version": "v2")"), R"("version": "v2")",
         "duplicate key \"version\""},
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

// What is kept of a host is bounded: a version of the bound is taken, one
// byte more is not; so for the MAC addresses.
TEST(ReportDocument, BoundsWhatItKeepsOfAHost) {
    const std::string longest(document::kMaxVersionSize, 'v');
    const auto taken = ReadDocument(with(R"("version": "v1")", R"("version": ")" + longest + "\""));
    ASSERT_TRUE(taken.has_value()) << taken.error().text;
    EXPECT_EQ(taken->version, longest);
    const std::string longer = with(R"("version": "v1")", R"("version": ")" + longest + "v\"");
    const auto refused = ReadDocument(longer);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().text,
              "\"version\" is longer than 256 bytes (offset " + std::to_string(longer.find("\"vvv")) + ")");

    // The bound is on the version's bytes as read, not as written: 256
    // characters written as escapes are taken, one more is not.
    std::string escapes;
    for (std::size_t i = 0; i < document::kMaxVersionSize; ++i) escapes += "\\u003c";
    const auto fromEscapes = ReadDocument(with(R"("version": "v1")", R"("version": ")" + escapes + "\""));
    ASSERT_TRUE(fromEscapes.has_value()) << fromEscapes.error().text;
    EXPECT_EQ(fromEscapes->version, std::string(document::kMaxVersionSize, '<'));
    const auto oneMore = ReadDocument(with(R"("version": "v1")", R"("version": "<)" + escapes + "\""));
    ASSERT_FALSE(oneMore.has_value());
    EXPECT_TRUE(oneMore.error().text.starts_with("\"version\" is longer than 256 bytes")) << oneMore.error().text;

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
    EXPECT_EQ(tooMany.error().text, "\"mac_addresses\" holds more than 65536 addresses (offset " +
                                        std::to_string(more.rfind(", \"02:") + 2) + ")");
}

TEST(ReportDocument, TheReasonNeverQuotesTheFile) {
    const std::string secret = "SECRET\x1b[31m";
    for (const std::string& text :
         {with(R"("version": "v1")", R"("version": "v1", ")" + secret + R"(": 1)"), with("4c4c4544-0042", secret)}) {
        const auto doc = ReadDocument(text);
        ASSERT_FALSE(doc.has_value());
        EXPECT_EQ(doc.error().text.find("SECRET"), std::string::npos) << doc.error().text;
    }
}

}  // namespace
