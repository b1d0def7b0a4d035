// What collection-task takes as the data folder the package made, as SDDL
// (what Windows reads back through a handle), the names it moves things
// aside to, and the folders along a drive-path share it opens as themselves.
#include <gtest/gtest.h>

#include "cmd/collection-task/data_folder_rules.h"

namespace task {
namespace {

// Stated here as the package's own, not read from the code: a change to
// what the package makes must change this line too.
constexpr const char* kPackage = "O:BAG:SYD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;RC;;;OW)";

TEST(DataFolderSecurity, IsThePackagesOwnStatedLiterally) { EXPECT_EQ(kDataFolderSecurity, kPackage); }

TEST(DataFolderSecurityRefusal, TakesOnlyThePackagesFolder) {
    struct Case {
        const char* name;
        const char* sddl;
        const char* why;  // nullptr: taken
    };
    const Case cases[] = {
        {"the package's", kPackage, nullptr},
        {"as Windows writes it back, no group", "O:BAD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;RC;;;OW)", nullptr},
        {"owned by SYSTEM", "O:SYD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;RC;;;OW)", nullptr},
        {"entries in another order", "O:BAD:PAI(A;OICI;RC;;;OW)(A;CIOI;FA;;;BA)(A;OICI;FA;;;SY)", nullptr},
        {"accounts and rights as numbers",
         "O:S-1-5-32-544D:P(A;OICI;0x1f01ff;;;S-1-5-18)(A;OICI;0x1F01FF;;;S-1-5-32-544)(A;OICI;0x20000;;;S-1-3-4)",
         nullptr},
        {"owned by a user", "O:S-1-5-21-1-2-3-1001D:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;RC;;;OW)",
         "is owned by S-1-5-21-1-2-3-1001, not by SYSTEM or Administrators"},
        {"owned by Users", "O:BUD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;RC;;;OW)",
         "is owned by BU, not by SYSTEM or Administrators"},
        {"no owner", "D:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;RC;;;OW)", "its owner cannot be read"},
        {"ProgramData's, inherited", "O:BAD:AI(A;OICIID;FA;;;SY)(A;OICIID;FA;;;BA)(A;OICIID;0x1200a9;;;BU)",
         "inherits access from the folder above it"},
        {"not protected", "O:BAD:AI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;RC;;;OW)",
         "inherits access from the folder above it"},
        {"no DACL", "O:BA", "has no access list of its own"},
        {"Users may add files", "O:BAD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;RC;;;OW)(A;OICI;0x100116;;;BU)",
         "has an access list other than the package's"},
        {"Owner Rights missing", "O:BAD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)",
         "has an access list other than the package's"},
        {"one entry twice, another gone", "O:BAD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;SY)(A;OICI;RC;;;OW)",
         "has an access list other than the package's"},
        {"Owner Rights with more than read control", "O:BAD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x60000;;;OW)",
         "has an access list other than the package's"},
        {"an entry inherited", "O:BAD:PAI(A;OICIID;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;RC;;;OW)",
         "has an access list other than the package's"},
        {"not inherited by what is made inside", "O:BAD:PAI(A;;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;RC;;;OW)",
         "has an access list other than the package's"},
        {"a deny entry", "O:BAD:PAI(D;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;RC;;;OW)",
         "has an access list other than the package's"},
        {"rights read as words", "O:BAD:PAI(A;OICI;GA;;;SY)(A;OICI;FA;;;BA)(A;OICI;RC;;;OW)",
         "its security cannot be read"},
        {"an unclosed entry", "O:BAD:PAI(A;OICI;FA;;;SY", "its security cannot be read"},
        {"empty", "", "its owner cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto why = DataFolderSecurityRefusal(c.sddl);
        if (c.why == nullptr) {
            EXPECT_EQ(why, std::nullopt);
        } else {
            ASSERT_TRUE(why.has_value());
            EXPECT_TRUE(why->starts_with(c.why)) << *why;
        }
    }
}

TEST(OwnerRefusal, SystemOrAdministratorsOnly) {
    EXPECT_EQ(OwnerRefusal("O:SYD:(A;;FA;;;SY)"), std::nullopt);
    EXPECT_EQ(OwnerRefusal("O:BAD:AI(A;ID;FA;;;SY)(A;ID;FA;;;BA)"), std::nullopt);
    EXPECT_EQ(OwnerRefusal("O:S-1-5-18"), std::nullopt);
    EXPECT_EQ(OwnerRefusal("O:S-1-5-21-7-7-7-1000D:(A;;FA;;;SY)"),
              "is owned by S-1-5-21-7-7-7-1000, not by SYSTEM or Administrators");
    EXPECT_EQ(OwnerRefusal("O:BUD:"), "is owned by BU, not by SYSTEM or Administrators");
    EXPECT_EQ(OwnerRefusal("O:OWD:"), "is owned by OW, not by SYSTEM or Administrators");
    EXPECT_EQ(OwnerRefusal("D:(A;;FA;;;SY)"), "its owner cannot be read");
}

TEST(MovedAsideName, BesideWhatIsMoved) {
    const std::string hex(32, 'a');
    EXPECT_EQ(MovedAsideName("C:\\ProgramData\\collection", hex), "C:\\ProgramData\\collection." + hex + ".moved");
    EXPECT_EQ(MovedAsideName("C:\\ProgramData\\collection\\collection.txt", hex),
              "C:\\ProgramData\\collection\\collection." + hex + ".moved");
}

TEST(ShareFoldersAlong, EachFolderOfADrivePath) {
    using V = std::vector<std::string>;
    EXPECT_EQ(ShareFoldersAlong("D:\\drop"), V{"D:\\drop"});
    EXPECT_EQ(ShareFoldersAlong("D:\\a\\b c\\drop\\"), (V{"D:\\a", "D:\\a\\b c", "D:\\a\\b c\\drop"}));
    EXPECT_EQ(ShareFoldersAlong("z:\\a\\b"), (V{"z:\\a", "z:\\a\\b"}));
    // The server resolves a UNC path's links on its side.
    EXPECT_EQ(ShareFoldersAlong("\\\\srv\\drop\\a"), V{});
}

}  // namespace
}  // namespace task
