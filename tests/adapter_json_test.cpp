#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "hostinfo/adapter_json.h"
#include "json_reference.h"

namespace hostinfo {

void PrintTo(const WinNic& nic, std::ostream* os) {
    *os << "{" << ::testing::PrintToString(nic.Name()) << ", " << ::testing::PrintToString(nic.Description()) << ", "
        << ::testing::PrintToString(nic.PnPDeviceID()) << ", " << ::testing::PrintToString(nic.MacAddress()) << "}";
}

namespace {

std::vector<WinNic> decodeOk(std::string_view json) {
    auto list = decodeAdapterList(json);
    EXPECT_TRUE(list.has_value()) << (list ? "" : list.error().text);
    if (!list || !*list) {
        ADD_FAILURE() << "expected a list";
        return {};
    }
    return **list;
}

// What Windows PowerShell 5.1 prints for two adapters: CRLF, four-blank
// indentation, two blanks after each colon, & escaped as \u0026.
constexpr std::string_view kTwoAdapters =
    "[\r\n"
    "    {\r\n"
    "        \"Name\":  \"Ethernet\",\r\n"
    "        \"InterfaceDescription\":  \"Intel(R) Ethernet Connection I219-V\",\r\n"
    "        \"MacAddress\":  \"02-1A-2B-3C-4D-5E\",\r\n"
    "        \"PnPDeviceID\":  \"PCI\\\\VEN_8086\\u0026DEV_15BC\\\\3\\u00263B\"\r\n"
    "    },\r\n"
    "    {\r\n"
    "        \"Name\":  \"vEthernet (Default Switch)\",\r\n"
    "        \"InterfaceDescription\":  \"Hyper-V Virtual Ethernet Adapter\",\r\n"
    "        \"MacAddress\":  \"00-15-5D-01-02-03\",\r\n"
    "        \"PnPDeviceID\":  \"ROOT\\\\VMS_MP\\\\0000\"\r\n"
    "    }\r\n"
    "]\r\n";

TEST(DecodeAdapterList, PowerShellArrayInRecordOrder) {
    const auto nics = decodeOk(kTwoAdapters);
    ASSERT_EQ(nics.size(), 2u);
    EXPECT_EQ(nics[0], (WinNic{"Ethernet", "Intel(R) Ethernet Connection I219-V", "PCI\\VEN_8086&DEV_15BC\\3&3B",
                               "02-1A-2B-3C-4D-5E"}));
    EXPECT_EQ(nics[1].Name(), "vEthernet (Default Switch)");
    EXPECT_EQ(nics[1].PnPDeviceID(), "ROOT\\VMS_MP\\0000");
}

TEST(DecodeAdapterList, NullEmptyAndAbsentAreKeptApart) {
    auto absent = decodeAdapterList(" null\r\n");
    ASSERT_TRUE(absent.has_value());
    EXPECT_FALSE(absent->has_value());

    for (std::string_view empty : {"[]", "[]\r\n", " [ ] "}) {
        auto list = decodeAdapterList(empty);
        ASSERT_TRUE(list.has_value()) << empty;
        ASSERT_TRUE(list->has_value()) << empty;
        EXPECT_TRUE((*list)->empty()) << empty;
    }
}

// A host with one adapter makes PowerShell print a bare object.
TEST(DecodeAdapterList, BareObjectIsOneAdapter) {
    const auto nics = decodeOk("{\r\n    \"Name\":  \"Wi-Fi\",\r\n    \"MacAddress\":  \"02-00-00-00-00-01\"\r\n}\r\n");
    ASSERT_EQ(nics.size(), 1u);
    EXPECT_EQ(nics[0], (WinNic{"Wi-Fi", "", "", "02-00-00-00-00-01"}));

    auto mismatch = decodeAdapterList(R"({"Name": 5})");
    ASSERT_FALSE(mismatch.has_value());
    EXPECT_EQ(mismatch.error().text, "cannot unmarshal number into field Name of type string");
}

TEST(DecodeAdapterList, NullElementsAndNullValuesGiveEmptyFields) {
    const auto nics = decodeOk(R"([null, {"Name": "a", "PnPDeviceID": null, "MacAddress": null}])");
    ASSERT_EQ(nics.size(), 2u);
    EXPECT_EQ(nics[0], WinNic{});
    EXPECT_EQ(nics[1], (WinNic{"a", "", "", ""}));
}

// Each element is a record of its own: no field of one leaks into the next.
TEST(DecodeAdapterList, EachElementStartsEmpty) {
    const auto nics = decodeOk(R"([{"Name": "a", "MacAddress": "m"}, null, {"PnPDeviceID": "p"}, {}])");
    EXPECT_EQ(nics, (std::vector<WinNic>{{"a", "", "", "m"}, {}, {"", "", "p", ""}, {}}));
}

TEST(DecodeAdapterList, KeyMatching) {
    struct Case {
        const char* name;
        std::string json;
        WinNic want;
    };
    const Case cases[] = {
        {"lower-case key", R"([{"macaddress": "m"}])", {"", "", "", "m"}},
        {"upper-case key", R"([{"INTERFACEDESCRIPTION": "d"}])", {"", "d", "", ""}},
        {"long s stands for s",
         "[{\"MacAddre\xC5\xBF\xC5\xBF\": \"m\", \"InterfaceDe\xC5\xBF"
         "cription\": \"d\"}]",
         {"", "d", "", "m"}},
        {"long s does not stand for other letters",
         "[{\"\xC5\xBF"
         "ame\": \"n\"}]",
         {}},
        {"escaped key", R"([{"Na\u006de": "n"}])", {"n", "", "", ""}},
        {"unknown keys skipped whatever their value",
         R"([{"Status": {"a": [1, {"b": "]"}]}, "ifIndex": 12, "Name": "n", "Up": true}])",
         {"n", "", "", ""}},
        {"numbers of every form skipped",
         R"([{"a": -0, "b": 1.5e-3, "c": 2E+10, "d": 0.0e0, "Name": "n"}])",
         {"n", "", "", ""}},
        {"Description is not a key", R"([{"Description": "d"}])", {}},
        {"a key that only starts or ends like a field name is another key",
         R"([{"Name": "n", "Names": "x", "Nam": "x", "MacAddress": "m", "MacAddressX": "y", "XMacAddress": "z"}])",
         {"n", "", "", "m"}},
        {"a first key that only starts like Name", R"([{"Names": "x", "Name": "n"}])", {"n", "", "", ""}},
        {"last non-null duplicate wins", R"([{"Name": "a", "name": "b", "NAME": null}])", {"b", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto nics = decodeOk(c.json);
        ASSERT_EQ(nics.size(), 1u);
        EXPECT_EQ(nics[0], c.want);
    }
}

TEST(DecodeAdapterList, StringDecoding) {
    struct Case {
        const char* name;
        std::string json;  // the Name value, between quotes
        std::string want;
    };
    const Case cases[] = {
        {"simple escapes", R"(\"\\\/\b\f\n\r\t)", "\"\\/\b\f\n\r\t"},
        {"unicode escapes", R"(\u00e9\u20AC\u0000)", std::string("\xC3\xA9\xE2\x82\xAC") + '\0'},
        {"surrogate pair", R"(\ud83d\ude00)", "\xF0\x9F\x98\x80"},
        {"lone high surrogate", R"(\ud83dx)", "\xEF\xBF\xBDx"},
        {"high surrogate before a non-surrogate escape", R"(\ud83d\u0041)",
         "\xEF\xBF\xBD"
         "A"},
        {"lone low surrogate", R"(\ude00)", "\xEF\xBF\xBD"},
        {"two low surrogates", R"(\ude00\ude00)", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"high surrogate before a private-use escape", R"(\ud83d\ue000)", "\xEF\xBF\xBD\xEE\x80\x80"},
        {"escapes at each encoding length's edges", R"(\u007f\u0080\u07ff\u0800\uffff\ud800\udc00\ud840\udc00)",
         "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF0\xA0\x80\x80"},
        {"raw UTF-8 kept", "\xC3\xA9\xF0\x9F\x98\x80", "\xC3\xA9\xF0\x9F\x98\x80"},
        {"each invalid byte replaced", "a\xFF\xE2\x82z", "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDz"},
        {"encoded surrogate is invalid", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"overlong form is invalid", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        // The surrogate ranges' edges: D800-DBFF high, DC00-DFFF low.
        {"the first pair", R"(\ud800\udc00)", "\xF0\x90\x80\x80"},
        {"the last pair", R"(\udbff\udfff)", "\xF4\x8F\xBF\xBF"},
        {"the last high surrogate before the first escape above the lows", R"(\udbff\ue000)",
         "\xEF\xBF\xBD\xEE\x80\x80"},
        {"the last high surrogate before the last high one", R"(\udbff\udbff)", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"the first high surrogate alone", R"(\ud800)", "\xEF\xBF\xBD"},
        {"the last low surrogate alone", R"(\udfff)", "\xEF\xBF\xBD"},
        {"just below and just above the surrogates", R"(\ud7ff\ue000)", "\xED\x9F\xBF\xEE\x80\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto nics = decodeOk("[{\"Name\": \"" + c.json + "\"}]");
        ASSERT_EQ(nics.size(), 1u);
        EXPECT_EQ(nics[0].Name(), c.want);
        EXPECT_EQ(reference::DecodeStringContent(c.json), c.want);
    }
}

// The fast paths (eight bytes at a time, runs across well-formed UTF-8,
// fields assigned in one step, keys matched in PowerShell's order) against
// the byte-at-a-time reference: each kind of content at every place in and
// around an eight-byte word, in a value and in a key.
TEST(DecodeAdapterList, StringsAsTheReferenceDecodesThem) {
    const std::string kinds[] = {
        "",
        "\\\"",
        "\\\\",
        "\\/",
        "\\n",
        "\\u0041",
        "\\u00e9",
        "\\ud83d\\ude00",
        "\\ud83d\\ud83d",
        "\\ud83dx",
        "\\ude00",
        "\\ud83d\\u0041",
        "\xC3\xA9",
        "\xE2\x82\xAC",
        "\xF0\x9F\x98\x80",
        "\xFF",
        "\xC3",
        "\xE2\x82",
        "\xED\xA0\x80",
        "\xC0\xAF",
        "\x7F",
        "~",
        "\xE2\x80\xA8",
    };
    for (const std::string& kind : kinds) {
        for (const std::string& content : reference::AroundWords(kind)) {
            SCOPED_TRACE(::testing::PrintToString(content));
            const auto want = reference::DecodeStringContent(content);
            ASSERT_TRUE(want.has_value());
            const auto value = decodeOk("[{\"Name\":  \"" + content + "\"}]");
            ASSERT_EQ(value.size(), 1u);
            EXPECT_EQ(value[0].Name(), *want);
            // The same text as a key names no field, whatever its bytes.
            const auto key = decodeOk("[{\"" + content + "\":  \"x\", \"Name\":  \"n\"}]");
            ASSERT_EQ(key.size(), 1u);
            EXPECT_EQ(key[0], (WinNic{"n", "", "", ""}));
        }
    }
}

// What the reference refuses, the decoder refuses, wherever it stands.
TEST(DecodeAdapterList, RefusedAsTheReferenceRefusesThem) {
    const std::string kinds[] = {"\x01", "\x1F", "\t", "\\x", "\\u12", "\\u12g4", "\\"};
    for (const std::string& kind : kinds) {
        for (std::size_t before = 0; before <= 17; ++before) {
            const std::string content = std::string(before, 'a') + kind;
            SCOPED_TRACE(::testing::PrintToString(content));
            EXPECT_FALSE(reference::DecodeStringContent(content).has_value());
            EXPECT_FALSE(decodeAdapterList("[{\"Name\": \"" + content + "\"}]").has_value());
        }
    }
}

TEST(DecodeAdapterList, Failures) {
    struct Case {
        const char* name;
        std::string json;
        std::string want;
    };
    const Case cases[] = {
        {"empty output", "", "unexpected end of JSON input"},
        {"white space only", " \r\n", "unexpected end of JSON input"},
        {"truncated", "[{\"Name\": \"a\"", "unexpected end of JSON input"},
        {"garbage after the value", "[] x", "invalid character 'x' after top-level value (offset 3)"},
        {"two values", "null null", "invalid character 'n' after top-level value (offset 5)"},
        {"trailing comma", "[1,]", "invalid character ']' looking for beginning of value (offset 3)"},
        {"single quotes", "['a']", "invalid character ''' looking for beginning of value (offset 1)"},
        {"leading zero", "[01]", "invalid character '1' after array element (offset 2)"},
        {"bare minus", "[-]", "invalid character ']' in numeric literal (offset 2)"},
        {"control byte in string", "[\"a\tb\"]", "invalid character byte 0x09 in string literal (offset 3)"},
        {"the last control byte in string", "[\"a\x1F\"]", "invalid character byte 0x1f in string literal (offset 3)"},
        {"cut inside a key", "[{\"Name", "unexpected end of JSON input"},
        {"cut inside the first key", "[{\"Nam", "unexpected end of JSON input"},
        {"bad escape", R"(["\x"])", "invalid character 'x' in string escape code (offset 3)"},
        {"bad literal", "[nul]", "invalid character ']' in literal null (expecting 'l') (offset 4)"},
        {"missing colon", R"([{"a" 1}])", "invalid character '1' after object key (offset 6)"},
        {"array closed by a brace", "[1}", "invalid character '}' after array element (offset 2)"},
        {"object closed by a bracket", R"([{"Name": "a"]])",
         "invalid character ']' after object key:value pair (offset 13)"},
        {"trailing comma in an object", R"([{"Name": "a",}])",
         "invalid character '}' looking for beginning of object key string (offset 14)"},
        // Values of keys that name no field are checked as closely.
        {"skipped object without a key", R"([{"Status": {"a": 1, 2}}])",
         "invalid character '2' looking for beginning of object key string (offset 21)"},
        {"skipped array closed by a brace", R"([{"Status": [1}]}])",
         "invalid character '}' after array element (offset 14)"},
        {"skipped object without a colon", R"([{"Status": {"a" 1}}])",
         "invalid character '1' after object key (offset 17)"},
        {"DEL where a value starts", "[\x7F]", "invalid character byte 0x7f looking for beginning of value (offset 1)"},
        {"the last printable byte where a value starts", "[~]",
         "invalid character '~' looking for beginning of value (offset 1)"},
        {"byte order mark", "\xEF\xBB\xBF[]", "invalid character byte 0xef looking for beginning of value (offset 0)"},
        // Syntax is checked over the whole text before any type is looked at.
        {"syntax error after a mismatch", R"([{"Name": 1}, x])",
         "invalid character 'x' looking for beginning of value (offset 14)"},
        {"string at the top", R"("a")", "cannot unmarshal string into adapter list"},
        {"number at the top", "12", "cannot unmarshal number into adapter list"},
        {"bool at the top", "true", "cannot unmarshal bool into adapter list"},
        {"string element", R"([{"Name": "a"}, "b"])", "cannot unmarshal string into adapter record"},
        {"array element", R"([[]])", "cannot unmarshal array into adapter record"},
        // A mismatch does not stop the decode; the first one is reported.
        {"number value among good records", R"([{"Name": "a"}, {"Name": 1, "MacAddress": true}, {"PnPDeviceID": []}])",
         "cannot unmarshal number into field Name of type string"},
        {"false where a string belongs", R"([{"Name": false}])",
         "cannot unmarshal bool into field Name of type string"},
        {"true where a string belongs", R"({"MacAddress": true})",
         "cannot unmarshal bool into field MacAddress of type string"},
        {"object value", R"([{"InterfaceDescription": {}}])",
         "cannot unmarshal object into field InterfaceDescription of type string"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto list = decodeAdapterList(c.json);
        ASSERT_FALSE(list.has_value());
        EXPECT_EQ(list.error().text, c.want);
        // The reference, with a grammar of its own, fails the same way.
        const auto ref = reference::DecodeAdapterList(c.json);
        ASSERT_TRUE(ref.has_value());
        EXPECT_EQ(*ref ? "" : ref->error(), c.want);
    }
}

// JSON's four white-space bytes (blank, tab, line feed, carriage return)
// between every two tokens, and before and after the value, outside and
// inside skipped values: the list is the one without them. Bytes that only
// look like white space are refused there, as the reference refuses them.
TEST(DecodeAdapterList, WhiteSpaceBetweenEveryTwoTokens) {
    const std::vector<std::string> tokens = {
        "[",     "{", "\"Name\"", ":", "\"a\"", ",", "\"Status\"",     ":", "[",     "1", ",", "true", ",", "{",
        "\"k\"", ":", "null",     "}", "]",     ",", "\"MacAddress\"", ":", "\"m\"", "}", ",", "null", ",", "{",
        "}",     "]",
    };
    const auto joined = [&](std::size_t gap, std::string_view insert) {
        std::string text;
        for (std::size_t k = 0; k <= tokens.size(); ++k) {
            if (k == gap) text += insert;
            if (k < tokens.size()) text += tokens[k];
        }
        return text;
    };
    const std::vector<WinNic> want = {{"a", "", "", "m"}, {}, {}};
    ASSERT_EQ(decodeOk(joined(0, "")), want);
    for (std::size_t gap = 0; gap <= tokens.size(); ++gap) {
        for (const std::string_view space : {" ", "\t", "\n", "\r", "\r\n\t "}) {
            const std::string text = joined(gap, space);
            SCOPED_TRACE(::testing::PrintToString(text));
            EXPECT_EQ(decodeOk(text), want);
        }
        for (const std::string_view notSpace :
             {std::string_view("\v"), std::string_view("\f"), std::string_view("\0", 1), std::string_view("\xC2\xA0"),
              std::string_view("\x7F")}) {
            const std::string text = joined(gap, notSpace);
            SCOPED_TRACE(::testing::PrintToString(text));
            const auto list = decodeAdapterList(text);
            ASSERT_FALSE(list.has_value());
            const auto ref = reference::DecodeAdapterList(text);
            ASSERT_TRUE(ref.has_value() && !ref->has_value());
            EXPECT_EQ(list.error().text, ref->error());
        }
    }
}

// Output cut anywhere ends the decode without reading past the end: each cut
// is decoded from memory of exactly its size, where AddressSanitizer or
// valgrind sees any byte read beyond it.
TEST(DecodeAdapterList, CutOutputIsReadNoFurtherThanItsEnd) {
    const std::string whole = R"([{"Name":"a","InterfaceDescription":"d","MacAddress":"m","PnPDeviceID":"p"}])";
    for (std::size_t n = 0; n < whole.size(); ++n) {
        const std::unique_ptr<char[]> exact(new char[n == 0 ? 1 : n]);
        std::copy_n(whole.data(), n, exact.get());
        auto list = decodeAdapterList(std::string_view(exact.get(), n));
        ASSERT_FALSE(list.has_value()) << n;
        EXPECT_EQ(list.error().text, "unexpected end of JSON input") << n;
    }
}

// Nesting is limited by memory only; deep input must neither crash nor
// recurse.
TEST(DecodeAdapterList, DeepNesting) {
    const std::size_t depth = 1'000'000;
    std::string deep(depth, '[');
    deep += std::string(depth, ']');
    auto list = decodeAdapterList(deep);
    ASSERT_FALSE(list.has_value());
    EXPECT_EQ(list.error().text, "cannot unmarshal array into adapter record");

    std::string skipped = "[{\"Status\": " + std::string(depth, '[') + std::string(depth, ']') + "}]";
    EXPECT_EQ(decodeOk(skipped).size(), 1u);

    auto unclosed = decodeAdapterList(std::string(depth, '['));
    ASSERT_FALSE(unclosed.has_value());
    EXPECT_EQ(unclosed.error().text, "unexpected end of JSON input");
}

}  // namespace
}  // namespace hostinfo
