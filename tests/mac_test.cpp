#include <gtest/gtest.h>

#include "hostinfo/mac.h"

namespace hostinfo {
namespace {

TEST(ParseMac, AcceptedFormsGiveCanonicalText) {
    struct Case {
        const char* name;
        std::string_view input;
        std::string_view want;
    };
    const Case cases[] = {
        {"dash form", "02-1A-2B-3C-4D-5E", "02:1a:2b:3c:4d:5e"},
        {"colon form", "02:1a:2b:3c:4d:5e", "02:1a:2b:3c:4d:5e"},
        {"dotted form", "021a.2b3c.4d5e", "02:1a:2b:3c:4d:5e"},
        {"dotted form, upper case", "021A.2B3C.4D5E", "02:1a:2b:3c:4d:5e"},
        {"eight octets", "02-1A-2B-3C-4D-5E-6F-70", "02:1a:2b:3c:4d:5e:6f:70"},
        {"eight octets dotted", "021a.2b3c.4d5e.6f70", "02:1a:2b:3c:4d:5e:6f:70"},
        {"twenty octets", "00:01:02:03:04:05:06:07:08:09:0a:0b:0c:0d:0e:0f:10:11:12:13",
         "00:01:02:03:04:05:06:07:08:09:0a:0b:0c:0d:0e:0f:10:11:12:13"},
        {"twenty octets dotted", "0001.0203.0405.0607.0809.0a0b.0c0d.0e0f.1011.1213",
         "00:01:02:03:04:05:06:07:08:09:0a:0b:0c:0d:0e:0f:10:11:12:13"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto octets = ParseMac(c.input);
        ASSERT_TRUE(octets.has_value()) << octets.error().text;
        EXPECT_EQ(CanonicalMac(*octets), c.want);
    }
}

TEST(ParseMac, RefusedForms) {
    const std::string_view refused[] = {
        "02:1A-2B:3C:4D:5E",                                               // mixed separators
        "02:1A:2B:3C:4D-5E",                                               // the last separator differs
        "02.1A.2B.3C.4D.5E",                                               // dots between pairs
        "02_1A_2B_3C_4D_5E",                                               // another separator
        "02-1A-2B-3C-4D-5G",                                               // not a hex digit
        "02-1A-2B-3C-4D",                                                  // too short
        "02-1A-2B-3C-4D-5E-6F",                                            // seven octets
        "02-1A-2B-3C-4D-5E-",                                              // trailing separator
        "021a.2b3c.4d5e.",                                                 // trailing dot
        "021a:2b3c:4d5e",                                                  // groups with colons
        "021a.2b3c-4d5e",                                                  // mixed group separators
        "021a.2b3c.4d5g",                                                  // not a hex digit, last in a group
        "00:01:02:03:04:05:06:07:08:09:0a:0b:0c:0d:0e:0f:10:11:12:13:14",  // 21 octets
        "021A2B3C4D5E",                                                    // no separators
        " 02-1A-2B-3C-4D-5E",                                              // leading blank
        "+2-1A-2B-3C-4D-5E",                                               // sign is not a digit
        "zz",
    };
    for (std::string_view input : refused) {
        auto octets = ParseMac(input);
        ASSERT_FALSE(octets.has_value()) << input;
        EXPECT_EQ(octets.error().text, "address " + std::string(input) + ": invalid MAC address");
    }
    auto empty = ParseMac("");
    ASSERT_FALSE(empty.has_value());
    EXPECT_EQ(empty.error().text, "invalid MAC address");
}

TEST(CanonicalMac, NoOctetsIsEmptyText) { EXPECT_EQ(CanonicalMac({}), ""); }

}  // namespace
}  // namespace hostinfo
