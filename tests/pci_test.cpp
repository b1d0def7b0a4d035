#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "hostinfo/pci.h"

namespace hostinfo {
namespace {

using hostinfo::WinNic;

hostinfo::MacOctets octets(std::initializer_list<std::uint8_t> bytes) {
    hostinfo::MacOctets mac;
    for (const std::uint8_t b : bytes) mac.push_back(b);
    return mac;
}

// Only identifiers that start with "PCI" in capitals (not those that hold it
// further on), in list order, each with its MAC address read; an unreadable
// text is reported as it is met and leaves no octets. The full list is left
// as it was.
TEST(PciOnlyWinNic, ThePciAdaptersWithTheirMacAddresses) {
    const hostinfo::AdapterList all = std::vector<WinNic>{
        {"a", "", "pci\\x", "02-00-00-00-00-01"},
        {"b", "", "PCI", "zz"},
        {"c", "", "PC", "02-00-00-00-00-03"},
        {"d", "", "PCIe", "0200.0000.0004"},
        {"e", "", "ROOT\\PCI\\0000", "02-00-00-00-00-05"},
        {"f", "d", "PCI\\VEN", ""},
    };
    const hostinfo::AdapterList before = all;
    std::vector<std::string> reported;
    const auto pci = pciOnlyWinNic(all, [&](const base::Error& err) { reported.push_back(err.text); });
    ASSERT_TRUE(pci.has_value());
    EXPECT_EQ(*pci, (std::vector<PciAdapter>{{1, {}}, {3, octets({2, 0, 0, 0, 0, 4})}, {5, {}}}));
    EXPECT_EQ(reported, (std::vector<std::string>{"address zz: invalid MAC address", "invalid MAC address"}));
    EXPECT_EQ(all, before);
}

// No PCI adapter, no list, and an absent list stays absent: both give null.
TEST(PciOnlyWinNic, AbsentWithoutAPciAdapter) {
    const auto ignore = [](const base::Error&) { ADD_FAILURE() << "nothing to report"; };
    EXPECT_FALSE(pciOnlyWinNic(hostinfo::AdapterList(), ignore).has_value());
    EXPECT_FALSE(pciOnlyWinNic(std::vector<WinNic>{}, ignore).has_value());
    EXPECT_FALSE(pciOnlyWinNic(std::vector<WinNic>{{"a", "", "USB\\x", "zz"}}, ignore).has_value());
}

}  // namespace
}  // namespace hostinfo
