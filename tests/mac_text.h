#pragma once

// MAC addresses as the tests write them (canonical text) and as the report
// holds them (their octets), each way written here rather than taken from
// the code under test.

#include <string>
#include <string_view>
#include <vector>

#include "hostinfo/mac.h"

namespace testing_macs {

inline hostinfo::MacOctets Octets(std::string_view text) {
    const auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    hostinfo::MacOctets out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 3) {
        out.push_back(static_cast<std::uint8_t>(digit(text[i]) * 16 + digit(text[i + 1])));
    }
    return out;
}

inline std::vector<hostinfo::MacOctets> Octets(const std::vector<std::string>& texts) {
    std::vector<hostinfo::MacOctets> out;
    for (const std::string& t : texts) out.push_back(Octets(t));
    return out;
}

inline std::vector<std::string> Texts(const std::vector<hostinfo::MacOctets>& macs) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::vector<std::string> out;
    for (const hostinfo::MacOctets& m : macs) {
        std::string t;
        for (std::size_t k = 0; k < m.size(); ++k) {
            if (k != 0) t += ':';
            t += kHex[m[k] >> 4];
            t += kHex[m[k] & 15];
        }
        out.push_back(t);
    }
    return out;
}

}  // namespace testing_macs
