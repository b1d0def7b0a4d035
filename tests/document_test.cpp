#include <gtest/gtest.h>

#include "document_text.h"
#include "json_reference.h"

namespace document {
namespace {

// The writer's fast paths (eight bytes at a time, runs across well-formed
// UTF-8) against the byte-at-a-time reference: each kind of byte at every
// place in and around an eight-byte word, and every byte value at once.
TEST(EncodeDocument, StringsAsTheReferenceWritesThem) {
    const std::string kinds[] = {
        "",
        "\"",
        "\\",
        "<",
        ">",
        "&",
        "\n",
        "\r",
        "\t",
        std::string(1, '\0'),
        "\x1F",
        "\x7F",
        " ",
        "~",
        "\xC3\xA9",
        "\xE2\x82\xAC",
        "\xF0\x9F\x98\x80",
        "\xE2\x80\xA8",
        "\xE2\x80\xA9",
        "\xE2\x80\xAA",
        "\xFF",
        "\xC3",
        "\xE2\x80",
        "\xED\xA0\x80",
        "\xC0\xAF",
        "\xF4\x90\x80\x80",
    };
    for (const std::string& kind : kinds) {
        for (const std::string& text : reference::AroundWords(kind)) {
            EXPECT_EQ(jsonString(text), reference::JsonString(text)) << ::testing::PrintToString(text);
        }
    }
    std::string every;
    for (int c = 0; c < 256; ++c) every += static_cast<char>(c);
    EXPECT_EQ(jsonString(every + every), reference::JsonString(every + every));
}

TEST(EncodeDocument, IndentedDocument) {
    jsonOut doc;
    doc.AllInterfaces = std::vector<hostinfo::WinNic>{
        {"Ethernet", "Intel <R> & co", "PCI\\VEN_8086&DEV_15BC", "02-1A-2B-3C-4D-5E"}, {}};
    doc.PciOnlyInterfaces = hostinfo::pciOnlyWinNic(doc.AllInterfaces, [](const base::Error&) {});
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

jsonOut sampleDocument() {
    jsonOut doc;
    doc.AllInterfaces.emplace();
    for (int i = 0; i < 5; ++i) {
        doc.AllInterfaces->push_back({"eth" + std::to_string(i), "NIC <" + std::to_string(i) + ">", "PCI\\VEN&DEV",
                                      "02-00-00-00-00-0" + std::to_string(i)});
    }
    doc.HostinfoValue = {{"02:00:00:00:00:00"}, "1a2b3c4d-5e6f-4a1b-8c2d-3e4f5a6b7c8d"};
    doc.Version = "vv";
    return doc;
}

// Whatever the buffer size, the sink gets the same bytes: full buffers, then
// the rest, and never an empty piece, also when the document ends exactly on
// a buffer boundary.
TEST(WriteDocument, BufferSizes) {
    const jsonOut doc = sampleDocument();
    const std::string whole = encodeDocument(doc);
    ASSERT_EQ(whole.size() % 2, 0u) << "the halves below need an even size";
    const std::size_t sizes[] = {1, 7, 64, whole.size() / 2, whole.size() - 1, whole.size(), whole.size() + 1};
    for (const std::size_t size : sizes) {
        SCOPED_TRACE("buffer of " + std::to_string(size));
        std::vector<std::string> pieces;
        std::vector<char> buffer(size);
        const auto err = writeDocument(doc, buffer, [&](std::string_view piece) {
            pieces.emplace_back(piece);
            return std::optional<base::Error>();
        });
        EXPECT_FALSE(err.has_value());
        std::string joined;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            joined += pieces[i];
            EXPECT_FALSE(pieces[i].empty());
            if (i + 1 < pieces.size()) {
                EXPECT_EQ(pieces[i].size(), size);
            }
        }
        EXPECT_EQ(joined, whole);
        EXPECT_EQ(pieces.size(), (whole.size() + size - 1) / size);
    }
}

// The sink's first error ends the writing: it is returned, and nothing more
// is handed over.
TEST(WriteDocument, StopsAtTheSinksFirstError) {
    const jsonOut doc = sampleDocument();
    int calls = 0;
    std::string written;
    std::vector<char> buffer(100);
    const auto err = writeDocument(doc, buffer, [&](std::string_view piece) -> std::optional<base::Error> {
        if (++calls == 2) return base::Error{"write collection.txt: no space left on device"};
        written += piece;
        return std::nullopt;
    });
    ASSERT_TRUE(err.has_value());
    EXPECT_EQ(err->text, "write collection.txt: no space left on device");
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(written, encodeDocument(doc).substr(0, 100));
}

TEST(JsonString, EscapesByteByByte) {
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
        EXPECT_EQ(jsonString(c.input), "\"" + c.want + "\"");
    }
}

}  // namespace
}  // namespace document
