#include "cmd/collection-task/data_folder_rules.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "base/hex.h"

namespace task {

namespace {

// One access entry as SDDL writes it: (type;flags;rights;object;inherited
// object;account).
struct Ace {
    std::string type;
    std::vector<std::string> flags;  // two letters each, sorted
    std::uint32_t rights = 0;
    std::string account;  // the well-known abbreviation
    bool operator==(const Ace&) const = default;
};

// Well-known accounts by their SID, as SDDL may also write them.
std::string account(std::string_view sid) {
    if (sid == "S-1-5-18") return "SY";
    if (sid == "S-1-5-32-544") return "BA";
    if (sid == "S-1-3-4") return "OW";
    return std::string(sid);
}

std::optional<std::uint32_t> rights(std::string_view text) {
    if (text == "FA") return 0x1F01FFu;
    if (text == "RC") return 0x20000u;
    if (text.size() <= 2 || text.size() > 10 || !(text.starts_with("0x") || text.starts_with("0X"))) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (const char c : text.substr(2)) {
        const int digit = base::HexDigit(c);
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return value;
}

std::vector<std::string> pairs(std::string_view text) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) out.emplace_back(text.substr(i, 2));
    if (text.size() % 2 != 0) out.emplace_back(text.substr(text.size() - 1));
    std::sort(out.begin(), out.end());
    return out;
}

// A DACL's flags: P (protected), AI, AR, in any order; anything else is
// kept as it is, so that it matches nothing.
std::vector<std::string> daclFlags(std::string_view text) {
    std::vector<std::string> out;
    while (!text.empty()) {
        const std::size_t n = text.starts_with("P") ? 1 : 2;
        out.emplace_back(text.substr(0, n));
        text.remove_prefix(std::min(n, text.size()));
    }
    return out;
}

std::optional<Ace> parseAce(std::string_view text) {
    std::array<std::string_view, 6> field;
    std::size_t n = 0;
    for (std::size_t start = 0;; ++n) {
        const std::size_t end = text.find(';', start);
        if (n == field.size()) return std::nullopt;
        field[n] = text.substr(start, end - start);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    if (n != field.size() - 1) return std::nullopt;
    const auto r = rights(field[2]);
    if (!r || !field[3].empty() || !field[4].empty()) return std::nullopt;
    return Ace{std::string(field[0]), pairs(field[1]), *r, account(field[5])};
}

// The parts of an SDDL text: the owner's account and the DACL's flags and
// entries (the group and the SACL are not asked for).
struct Parsed {
    std::string owner;
    bool hasDacl = false;
    std::vector<std::string> daclFlags;
    std::vector<Ace> aces;
    bool ok = true;
};

Parsed parse(std::string_view sddl) {
    Parsed out;
    std::size_t i = 0;
    while (i < sddl.size() && out.ok) {
        if (i + 1 >= sddl.size() || sddl[i + 1] != ':') {
            out.ok = false;
            break;
        }
        const char part = sddl[i];
        i += 2;
        // A part runs to the next "X:" outside parentheses.
        std::size_t end = i;
        int depth = 0;
        while (end < sddl.size()) {
            const char c = sddl[end];
            if (c == '(') ++depth;
            if (c == ')') --depth;
            if (depth == 0 && end + 1 < sddl.size() && sddl[end + 1] == ':' && c >= 'A' && c <= 'Z' && end > i) break;
            ++end;
        }
        const std::string_view body = sddl.substr(i, end - i);
        i = end;
        if (part == 'O') {
            out.owner = account(body);
        } else if (part == 'D') {
            out.hasDacl = true;
            const std::size_t first = std::min(body.find('('), body.size());
            out.daclFlags = daclFlags(body.substr(0, first));
            for (std::size_t at = first; at < body.size();) {
                const std::size_t close = body.find(')', at);
                if (body[at] != '(' || close == std::string_view::npos) {
                    out.ok = false;
                    break;
                }
                const auto ace = parseAce(body.substr(at + 1, close - at - 1));
                if (!ace) {
                    out.ok = false;
                    break;
                }
                out.aces.push_back(*ace);
                at = close + 1;
            }
        }
    }
    return out;
}

bool trustedOwner(std::string_view owner) { return owner == "SY" || owner == "BA"; }

std::string ownerReason(const Parsed& p) {
    if (p.owner.empty()) return "its owner cannot be read";
    return "is owned by " + p.owner + ", not by SYSTEM or Administrators";
}

}  // namespace

std::optional<std::string> DataFolderSecurityRefusal(std::string_view sddl) {
    const Parsed got = parse(sddl);
    if (!got.ok) return "its security cannot be read (" + std::string(sddl) + ")";
    if (!trustedOwner(got.owner)) return ownerReason(got);
    if (!got.hasDacl) return "has no access list of its own";
    if (std::find(got.daclFlags.begin(), got.daclFlags.end(), "P") == got.daclFlags.end()) {
        return "inherits access from the folder above it";
    }
    const Parsed want = parse(kDataFolderSecurity);
    const auto countDiffers = [&](const Ace& ace) {
        return std::count(want.aces.begin(), want.aces.end(), ace) != std::count(got.aces.begin(), got.aces.end(), ace);
    };
    if (got.aces.size() != want.aces.size() || std::any_of(got.aces.begin(), got.aces.end(), countDiffers)) {
        return "has an access list other than the package's (" + std::string(sddl) + ")";
    }
    return std::nullopt;
}

std::optional<std::string> OwnerRefusal(std::string_view sddl) {
    const Parsed got = parse(sddl);
    if (!got.ok) return "its security cannot be read (" + std::string(sddl) + ")";
    if (!trustedOwner(got.owner)) return ownerReason(got);
    return std::nullopt;
}

std::string MovedAsideName(std::string_view path, std::string_view hex) {
    const std::size_t slash = path.rfind('\\');
    const std::string_view folder = slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash + 1);
    return std::string(folder) + "collection." + std::string(hex) + ".moved";
}

std::vector<std::string> ShareFoldersAlong(std::string_view share) {
    std::vector<std::string> out;
    if (share.starts_with("\\\\") || share.size() < 3 || share[1] != ':') return out;
    if (share.back() == '\\') share.remove_suffix(1);
    for (std::size_t at = share.find('\\', 3);; at = share.find('\\', at + 1)) {
        out.emplace_back(share.substr(0, at));
        if (at == std::string_view::npos) break;
    }
    return out;
}

}  // namespace task
