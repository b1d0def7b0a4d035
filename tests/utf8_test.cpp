#include <gtest/gtest.h>

#include "hostinfo/utf8.h"

namespace hostinfo::utf8 {
namespace {

TEST(Utf16, RoundTripAndReplacement) {
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    const std::u16string wide = toUtf16(text);
    EXPECT_EQ(wide, (std::u16string{u'a', 0x00E9, 0x20AC, 0xD83D, 0xDE00}));
    EXPECT_EQ(fromUtf16(wide), text);

    EXPECT_EQ(toUtf16("a\xFF\xE2\x82"), (std::u16string{u'a', 0xFFFD, 0xFFFD, 0xFFFD}));
    EXPECT_EQ(fromUtf16(std::u16string{0xD83D, u'x', 0xDE00}), "\xEF\xBF\xBDx\xEF\xBF\xBD");
}

TEST(UpperForAsciiSearch, MapsWhatCanBecomeAscii) {
    EXPECT_EQ(upperForAsciiSearch("Software Loopback"), "SOFTWARE LOOPBACK");
    EXPECT_EQ(upperForAsciiSearch("\xEF\xAC\x82oopback"), "FLOOPBACK");  // U+FB02
    EXPECT_EQ(upperForAsciiSearch("stra\xC3\x9F"
                                  "e \xC5\xBF"),
              "STRASSE S");
    EXPECT_EQ(upperForAsciiSearch("\xC3\xA9t\xC3\xA9"), "\xC3\xA9T\xC3\xA9");  // other letters copied
    EXPECT_EQ(upperForAsciiSearch("a\xFF"), "A\xEF\xBF\xBD");
}

}  // namespace
}  // namespace hostinfo::utf8
