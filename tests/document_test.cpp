#include <gtest/gtest.h>

#include "cmd/collection/document.h"

namespace collection {
namespace {

TEST(EncodeDocument, IndentedDocument) {
    jsonOut doc;
    doc.PciOnlyInterfaces = std::vector<PciAdapter>{{0, "02:1a:2b:3c:4d:5e"}};
    doc.AllInterfaces = std::vector<hostinfo::WinNic>{
        {"Ethernet", "Intel <R> & co", "PCI\\VEN_8086&DEV_15BC", "02-1A-2B-3C-4D-5E"}, {}};
    doc.HostinfoValue = {{"02:1a:2b:3c:4d:5e", "02:00:00:00:00:01"}, "1a2b3c4d-5e6f-4a1b-8c2d-3e4f5a6b7c8d"};
    doc.Version = "0123456789abcdef0123456789abcdef01234567";

    EXPECT_EQ(encodeDocument(doc),
              "{\n"
              "    \"pci_only_interfaces\": [\n"
              "        {\n"
              "            \"Name\": \"Ethernet\",\n"
              "            \"InterfaceDescription\": \"Intel \\u003cR\\u003e \\u0026 co\",\n"
              "            \"PnPDeviceID\": \"PCI\\\\VEN_8086\\u0026DEV_15BC\",\n"
              "            \"MacAddress\": \"02:1a:2b:3c:4d:5e\"\n"
              "        }\n"
              "    ],\n"
              "    \"all_interfaces\": [\n"
              "        {\n"
              "            \"Name\": \"Ethernet\",\n"
              "            \"InterfaceDescription\": \"Intel \\u003cR\\u003e \\u0026 co\",\n"
              "            \"PnPDeviceID\": \"PCI\\\\VEN_8086\\u0026DEV_15BC\",\n"
              "            \"MacAddress\": \"02-1A-2B-3C-4D-5E\"\n"
              "        },\n"
              "        {\n"
              "            \"Name\": \"\",\n"
              "            \"InterfaceDescription\": \"\",\n"
              "            \"PnPDeviceID\": \"\",\n"
              "            \"MacAddress\": \"\"\n"
              "        }\n"
              "    ],\n"
              "    \"hostinfo_value\": {\n"
              "        \"mac_addresses\": [\n"
              "            \"02:1a:2b:3c:4d:5e\",\n"
              "            \"02:00:00:00:00:01\"\n"
              "        ],\n"
              "        \"uuid\": \"1a2b3c4d-5e6f-4a1b-8c2d-3e4f5a6b7c8d\"\n"
              "    },\n"
              "    \"version\": \"0123456789abcdef0123456789abcdef01234567\"\n"
              "}");
}

// Absent lists are null, empty ones stay on one line.
TEST(EncodeDocument, NullAndEmptyContainers) {
    jsonOut doc;
    doc.AllInterfaces = std::vector<hostinfo::WinNic>{};
    EXPECT_EQ(encodeDocument(doc),
              "{\n"
              "    \"pci_only_interfaces\": null,\n"
              "    \"all_interfaces\": [],\n"
              "    \"hostinfo_value\": {\n"
              "        \"mac_addresses\": [],\n"
              "        \"uuid\": \"\"\n"
              "    },\n"
              "    \"version\": \"\"\n"
              "}");
}

TEST(AppendJsonString, EscapesByteByByte) {
    struct Case {
        const char* name;
        std::string input;
        std::string want;  // without the enclosing quotes
    };
    const Case cases[] = {
        {"quote and backslash", "a\"b\\c", "a\\\"b\\\\c"},
        {"line feed, carriage return, tab", "\n\r\t", "\\n\\r\\t"},
        {"other control bytes in lower-case hex", std::string("\0\x01\b\f\x1f", 5),
         "\\u0000\\u0001\\u0008\\u000c\\u001f"},
        {"HTML characters", "<a href=x&y>", "\\u003ca href=x\\u0026y\\u003e"},
        {"slash and DEL unchanged", "a/b\x7f", "a/b\x7f"},
        {"line and paragraph separators", "\xE2\x80\xA8|\xE2\x80\xA9", "\\u2028|\\u2029"},
        {"other UTF-8 unchanged", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xE2\x80\xA7",
         "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xE2\x80\xA7"},
        {"each invalid byte",
         "a\xFF\xE2\x82"
         "b\xC0\xAF",
         "a\\ufffd\\ufffd\\ufffdb\\ufffd\\ufffd"},
        {"truncated sequence at the end", "\xF0\x9F\x98", "\\ufffd\\ufffd\\ufffd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        appendJsonString(out, c.input);
        EXPECT_EQ(out, "\"" + c.want + "\"");
    }
}

}  // namespace
}  // namespace collection
