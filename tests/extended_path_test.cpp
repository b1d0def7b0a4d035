// The form in which Windows opens a full path as it stands.
#include <gtest/gtest.h>

#include "platform/extended_path.h"

namespace {

TEST(ExtendedPath, DrivesSharesAndWhatIsAlreadyThere) {
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"C:\\drop", u"\\\\?\\C:\\drop"},
        {u"z:\\tmp\\drop\\", u"\\\\?\\z:\\tmp\\drop\\"},
        {u"\\\\srv\\drop$", u"\\\\?\\UNC\\srv\\drop$"},
        {u"//srv/drop", u"\\\\?\\UNC\\srv/drop"},
        {u"\\\\?\\C:\\drop", u"\\\\?\\C:\\drop"},
        {u"\\\\?\\UNC\\srv\\drop", u"\\\\?\\UNC\\srv\\drop"},
        {u"\\\\.\\pipe\\x", u"\\\\.\\pipe\\x"},
        {u"\\??\\C:\\drop", u"\\??\\C:\\drop"},
        // Not full: as it is.
        {u"drop", u"drop"},
        {u"C:drop", u"C:drop"},
        {u"\\drop", u"\\drop"},
        {u"\\\\\\x", u"\\\\\\x"},
        {u"1:\\x", u"1:\\x"},
        {u"", u""},
    };
    for (const auto& [full, extended] : cases) EXPECT_EQ(platform::ExtendedPath(full), extended);
}

}  // namespace
