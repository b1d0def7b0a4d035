#include <gtest/gtest.h>

#include "base/utf8.h"

namespace base::utf8 {
namespace {

TEST(Utf16, RoundTripAndReplacement) {
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    const std::u16string wide = ToUtf16(text);
    EXPECT_EQ(wide, (std::u16string{u'a', 0x00E9, 0x20AC, 0xD83D, 0xDE00}));
    EXPECT_EQ(FromUtf16(wide), text);

    EXPECT_EQ(ToUtf16("a\xFF\xE2\x82"), (std::u16string{u'a', 0xFFFD, 0xFFFD, 0xFFFD}));
    EXPECT_EQ(FromUtf16(std::u16string{0xD83D, u'x', 0xDE00}), "\xEF\xBF\xBDx\xEF\xBF\xBD");
    // A high surrogate pairs only with the low ones (DC00 to DFFF), not with
    // what follows them.
    EXPECT_EQ(FromUtf16(std::u16string{0xD800, 0xDC00}), "\xF0\x90\x80\x80");
    EXPECT_EQ(FromUtf16(std::u16string{0xDBFF, 0xDFFF}), "\xF4\x8F\xBF\xBF");
    EXPECT_EQ(FromUtf16(std::u16string{0xD83D, 0xE000}), "\xEF\xBF\xBD\xEE\x80\x80");
    EXPECT_EQ(FromUtf16(std::u16string{0xD83D, 0xDBFF}), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

// A name the system gives comes back as it was: an unpaired surrogate, high
// or low, at either end or between others, survives the way there and back;
// what is valid is converted as ever.
TEST(Utf16, NamesComeBackExactly) {
    const std::u16string names[] = {
        {u'p', u'c', 0xD800, u'x'},       {0xDC00},
        {0xDBFF, u'.', u't', u'x', u't'}, {u'a', 0xDFFF},
        {0xD83D, 0xDE00, 0xDC00, 0xD800}, {u'a', 0x00E9, 0x20AC},
    };
    for (const std::u16string& name : names) {
        const std::string bytes = FromUtf16Exact(name);
        EXPECT_EQ(ToUtf16Exact(bytes), name);
    }
    // An unpaired surrogate's bytes: UTF-8's pattern, which valid text
    // never holds.
    const std::string lone = FromUtf16Exact(std::u16string{u'p', 0xD800});
    EXPECT_EQ(lone, "p\xED\xA0\x80");
    EXPECT_EQ(SequenceLength(lone, 1), 0u);
    EXPECT_EQ(FromUtf16Exact(std::u16string{0xDFFF}), "\xED\xBF\xBF");
    // A pair is the character; other invalid bytes are still U+FFFD, and the
    // last code point before the surrogates (U+D7FF) is itself.
    EXPECT_EQ(FromUtf16Exact(std::u16string{0xD83D, 0xDE00}), "\xF0\x9F\x98\x80");
    EXPECT_EQ(ToUtf16Exact("a\xFF\xED\x9F\xBF\xED\xA0"), (std::u16string{u'a', 0xFFFD, 0xD7FF, 0xFFFD, 0xFFFD}));
}

// Forms that are not well formed count one invalid unit per byte, so each
// byte becomes one U+FFFD.
TEST(Utf16, IllFormedSequencesAreReplacedBytewise) {
    struct Case {
        const char* name;
        std::string_view bytes;
    };
    const Case kCases[] = {
        {"overlong two-byte", "\xC0\xAF"},
        {"overlong three-byte", "\xE0\x80\xAF"},
        {"overlong three-byte, top of the range", "\xE0\x9F\xBF"},
        {"surrogate", "\xED\xA0\x80"},
        {"overlong four-byte", "\xF0\x80\x80\xAF"},
        {"above U+10FFFF", "\xF4\x90\x80\x80"},
        {"no lead byte", "\xF5\x80"},
        {"no lead byte, with a four-byte sequence's continuation", "\xF5\x80\x80\x80"},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(ToUtf16(c.bytes), std::u16string(c.bytes.size(), u'\xFFFD')) << c.name;
    }
}

TEST(UpperForAsciiSearch, MapsWhatCanBecomeAscii) {
    EXPECT_EQ(UpperForAsciiSearch("Software Loopback"), "SOFTWARE LOOPBACK");
    EXPECT_EQ(UpperForAsciiSearch("\xEF\xAC\x82oopback"), "FLOOPBACK");  // U+FB02
    EXPECT_EQ(UpperForAsciiSearch("\xEF\xAC\x80\xEF\xAC\x81\xEF\xAC\x83\xEF\xAC\x84\xEF\xAC\x85\xEF\xAC\x86"),
              "FFFIFFIFFLSTST");  // U+FB00 to U+FB06, but U+FB02
    EXPECT_EQ(UpperForAsciiSearch("stra\xC3\x9F"
                                  "e \xC5\xBF"),
              "STRASSE S");
    EXPECT_EQ(UpperForAsciiSearch("\xC5\x89 \xC7\xB0 \xE1\xBA\x9A"),  // U+0149, U+01F0, U+1E9A
              "\xCA\xBCN J\xCC\x8C A\xCA\xBE");
    EXPECT_EQ(UpperForAsciiSearch("\xC3\xA9t\xC3\xA9"), "\xC3\xA9T\xC3\xA9");  // other letters copied
    EXPECT_EQ(UpperForAsciiSearch("a\xFF"), "A\xEF\xBF\xBD");
}

// The search answers as the upper-cased copy would, with or without the copy.
TEST(ContainsUpperAscii, AnswersAsTheUpperCasedText) {
    for (const std::string_view text : {"Software Loopback", "xLoOpBaCkx", "loopbac", "", "\xEF\xAC\x82oopback",
                                        "R\xC3\xA9seau loopback", "R\xC3\xA9seau loop",
                                        "loop\xFF"
                                        "back"}) {
        SCOPED_TRACE(::testing::PrintToString(text));
        EXPECT_EQ(ContainsUpperAscii(text, "LOOPBACK"),
                  UpperForAsciiSearch(text).find("LOOPBACK") != std::string::npos);
    }
    // Against fixed answers too, so that a wrong mapping in the table both
    // use shows: U+FB04 upper-cases to FFL, so it completes "BAFFLE".
    EXPECT_TRUE(
        ContainsUpperAscii("ba\xEF\xAC\x84"
                           "e",
                           "BAFFLE"));
    EXPECT_FALSE(ContainsUpperAscii("ba\xEF\xAC\x84", "BAFFLE"));
    // Every text contains the empty needle, the empty text included.
    EXPECT_TRUE(ContainsUpperAscii("", ""));
    EXPECT_TRUE(ContainsUpperAscii("\xC3\xA9", ""));
    EXPECT_TRUE(ContainsUpperAscii("ascii", ""));
}

}  // namespace
}  // namespace base::utf8
