/*
 * Fixes which texts parseUuid accepts and the exact message for each one it refuses. Accepted
 * input is turned back into text by canonicalUuid, so one comparison covers both the parsing and
 * the lower-case output. The failures form a table of input and expected message, and they show
 * that the length picks the form before the content is looked at: 36 bytes for a bare UUID, 45
 * with a nine-byte prefix.
 */
#include <gtest/gtest.h>

#include "hostinfo/uuid.h"

namespace hostinfo {
namespace {

constexpr std::string_view kCanonical = "1a2b3c4d-5e6f-4a1b-8c2d-3e4f5a6b7c8d";

TEST(ParseUuid, AcceptedShapes) {
    // The same UUID in each spelling: the case of the hex digits and of the prefix makes no
    // difference, even when mixed.
    const std::string_view accepted[] = {
        "1A2B3C4D-5E6F-4A1B-8C2D-3E4F5A6B7C8D",          "1a2b3c4d-5e6f-4a1b-8c2d-3e4f5a6b7c8d",
        "urn:uuid:1A2B3C4D-5E6F-4A1B-8C2D-3E4F5A6B7C8D", "URN:UUID:1a2b3c4d-5e6f-4a1b-8c2d-3e4f5a6b7c8d",
        "Urn:Uuid:1a2b3c4d-5E6F-4a1b-8c2d-3e4f5a6b7c8d",
    };
    for (std::string_view input : accepted) {
        auto uuid = parseUuid(input);
        // The message after << is evaluated only when the assertion fails, so error() is not
        // called on a result that holds a value.
        ASSERT_TRUE(uuid.has_value()) << input << ": " << uuid.error().text;
        EXPECT_EQ(canonicalUuid(*uuid), kCanonical) << input;
    }
    // All zeros is a valid UUID equal to a default Uuid, so callers must tell failure by
    // has_value(), not by comparing with Uuid{}.
    auto zero = parseUuid("00000000-0000-0000-0000-000000000000");
    ASSERT_TRUE(zero.has_value());
    EXPECT_EQ(*zero, Uuid{});
}

TEST(ParseUuid, Failures) {
    struct Case {
        const char* name;
        // An owning string, as some inputs are joined at run time and one holds raw control bytes.
        std::string input;
        std::string want;
    };
    const Case cases[] = {
        {"braced", "{1A2B3C4D-5E6F-4A1B-8C2D-3E4F5A6B7C8D}", "invalid UUID length: 38"},
        {"bare digits", "1A2B3C4D5E6F4A1B8C2D3E4F5A6B7C8D", "invalid UUID length: 32"},
        {"bare line feed left one digit short", "1A2B3C4D-5E6F-4A1B-8C2D-3E4F5A6B7C8", "invalid UUID length: 35"},
        {"empty", "", "invalid UUID length: 0"},
        {"hyphen missing", "1A2B3C4D05E6F-4A1B-8C2D-3E4F5A6B7C8D", "invalid UUID format"},
        {"hyphen moved", "1A2B3C4-D5E6F-4A1B-8C2D-3E4F5A6B7C8D", "invalid UUID format"},
        {"second hyphen a digit", "1A2B3C4D-5E6F04A1B-8C2D-3E4F5A6B7C8D", "invalid UUID format"},
        {"third hyphen a digit", "1A2B3C4D-5E6F-4A1B08C2D-3E4F5A6B7C8D", "invalid UUID format"},
        {"fourth hyphen a digit", "1A2B3C4D-5E6F-4A1B-8C2D03E4F5A6B7C8D", "invalid UUID format"},
        {"not a hex digit", "1A2B3C4D-5E6F-4A1B-8C2D-3E4F5A6B7C8G", "invalid UUID format"},
        {"wrong urn prefix", "urn-uuid:1A2B3C4D-5E6F-4A1B-8C2D-3E4F5A6B7C8D", "invalid urn prefix: \"urn-uuid:\""},
        {"urn one character too long", "urn:uuid:1A2B3C4D-5E6F-4A1B-8C2D-3E4F5A6B7C8D0", "invalid UUID length: 46"},
        {"urn body checked too", "urn:uuid:1A2B3C4D-5E6F-4A1B-8C2D-3E4F5A6B7C8X", "invalid UUID format"},
        {"prefix with escapes", std::string("a\"\\\a\b\f\n\r\t") + "1A2B3C4D-5E6F-4A1B-8C2D-3E4F5A6B7C8D",
         R"(invalid urn prefix: "a\"\\\a\b\f\n\r\t")"},
        {"prefix with other control bytes and DEL", std::string("\x01\x1f\x7f\v", 4) + "12345" + std::string(36, '0'),
         R"(invalid urn prefix: "\x01\x1f\u007f\v12345")"},
        {"prefix with UTF-8 and invalid bytes",
         "\xC3\xA9\xFF\xC2\x85"
         "abcd" +
             std::string(36, '0'),
         "invalid urn prefix: \"\xC3\xA9\\xff\\u0085abcd\""},
        {"prefix with the last C1 control character, then the first character after them",
         "\xC2\x9F\xC2\xA1"
         "abcde" +
             std::string(36, '0'),
         "invalid urn prefix: \"\\u009f\xC2\xA1"
         "abcde\""},
        {"prefix ending inside a character", "abcdefgh\xE2\x82\xAC" + std::string(34, '0'),
         R"(invalid urn prefix: "abcdefgh\xe2")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto uuid = parseUuid(c.input);
        // Stops this test at the first input wrongly accepted, because error() may be read only on
        // a failure.
        ASSERT_FALSE(uuid.has_value());
        EXPECT_EQ(uuid.error().text, c.want);
    }
}

}  // namespace
}  // namespace hostinfo
