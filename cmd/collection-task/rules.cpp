#include "cmd/collection-task/rules.h"

#include <algorithm>
#include <array>

#include "base/ascii.h"
#include "base/iso_time.h"
#include "document/reader.h"
#include "hostinfo/mac.h"
#include "hostinfo/uuid.h"
#include "platform/windows_names.h"

namespace task {

namespace {

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Why one component of a path is not a name of its own; empty when it is.
// The rules below answer in plain text, not std::optional, which keeps the
// optional-access analysis of clang-tidy from running for minutes here.
std::string_view componentRefusal(std::string_view part) {
    if (part.empty()) return "has an empty component";
    if (part == "." || part == "..") return "has a \".\" or \"..\" component";
    if (part.back() == '.' || part.back() == ' ') return "has a component that ends in a dot or a blank";
    if (platform::IsDeviceName(part)) return "names a device";
    return {};
}

std::string_view shareRefusal(std::string_view share) {
    if (share.empty()) return "is empty";
    for (const char c : share) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (c == '"') return "holds a quote";
        if (b < 0x20 || c == '<' || c == '>' || c == '|' || c == '?' || c == '*') {
            return "holds a character a file name cannot hold";
        }
        if (c == '/') return "holds a forward slash";
    }
    std::string_view rest;
    if (share.starts_with("\\\\")) {
        // \\server\share: the server and the share are its first two
        // components, and both must be there.
        rest = share.substr(2);
        const auto serverEnd = rest.find('\\');
        if (serverEnd == std::string_view::npos || serverEnd + 1 == rest.size()) {
            return "is not a UNC path \\\\server\\share";
        }
    } else if (share.size() >= 3 && isLetter(share[0]) && share[1] == ':' && share[2] == '\\') {
        rest = share.substr(3);
        if (rest.empty()) return "is a drive's root, not a folder";
    } else {
        return "is not an absolute folder path (\\\\server\\share or X:\\folder)";
    }
    if (rest.find(':') != std::string_view::npos) return "holds a colon after the drive";
    if (rest.back() == '\\') rest.remove_suffix(1);
    for (std::size_t start = 0;;) {
        const std::size_t end = rest.find('\\', start);
        const std::string_view why = componentRefusal(rest.substr(start, end - start));
        if (!why.empty()) return why;
        if (end == std::string_view::npos) return {};
        start = end + 1;
    }
}

std::string_view hostNameRefusal(std::string_view name) {
    if (name.empty() || name.size() > 15) return "is not 1 to 15 characters long";
    constexpr std::string_view kAllowed = "-_!#$%&'()@^{}~.";
    for (const char c : name) {
        if (!isLetter(c) && !isDigit(c) && kAllowed.find(c) == std::string_view::npos) {
            return "holds a character a host's file name cannot hold";
        }
    }
    if (std::all_of(name.begin(), name.end(), [](char c) { return c == '.'; })) return "is only dots";
    if (name.back() == '.') return "ends in a dot";
    if (platform::IsDeviceName(name)) return "names a device";
    return {};
}

std::optional<std::string> reason(std::string_view why) {
    if (why.empty()) return std::nullopt;
    return std::string(why);
}

}  // namespace

std::optional<std::string> ShareRefusal(std::string_view share) { return reason(shareRefusal(share)); }

std::string_view ShareFolder(std::string_view share) {
    if (share.ends_with('\\')) share.remove_suffix(1);
    return share;
}

std::string HostFileOnShare(std::string_view share, std::string_view host) {
    return std::string(ShareFolder(share)) + "\\" + std::string(host) + ".txt";
}

std::optional<std::string> HostNameRefusal(std::string_view name) { return reason(hostNameRefusal(name)); }

std::vector<std::string> TaskEnvironment(std::string_view windows, std::string_view temp) {
    std::string root(windows);
    while (root.size() > 3 && root.back() == '\\') root.pop_back();
    const std::string drive = root.substr(0, 2);
    const std::string powershell = root + "\\System32\\WindowsPowerShell\\v1.0";
    std::vector<std::string> env = {
        "PATH=" + powershell + ";" + root + "\\System32;" + root,
        "PATHEXT=.COM;.EXE",
        "PSModulePath=" + powershell + "\\Modules",
        "SystemDrive=" + drive,
        "SystemRoot=" + root,
        "TEMP=" + std::string(temp),
        "TMP=" + std::string(temp),
        "windir=" + root,
    };
    // CreateProcessW wants the block sorted by name, letter case ignored.
    std::sort(env.begin(), env.end(), [](const std::string& a, const std::string& b) {
        const std::string_view x = std::string_view(a).substr(0, a.find('='));
        const std::string_view y = std::string_view(b).substr(0, b.find('='));
        return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(),
                                            [](char p, char q) { return base::UpperAscii(p) < base::UpperAscii(q); });
    });
    return env;
}

std::expected<std::string, base::Error> PartialName(std::string_view target, const RandomHexSource& random) {
    constexpr std::size_t kRandomBytes = 16;
    auto hex = random(kRandomBytes);
    if (!hex) return std::unexpected(std::move(hex.error()));
    return std::string(target) + "." + *hex + ".partial";
}

std::string FirstLine(std::string_view output, std::size_t limit) {
    const std::size_t end = std::min(output.find_first_of("\r\n"), output.size());
    std::string_view line = output.substr(0, end);
    if (line.size() > limit) {
        std::size_t cut = limit;
        while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
        line = line.substr(0, cut);
    }
    std::string out(line);
    for (char& c : out) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    }
    return out;
}

namespace {

const std::string* textOf(const std::optional<platform::RegistryData>& value) {
    return value ? std::get_if<std::string>(&*value) : nullptr;
}

std::optional<std::string> timeOf(const std::optional<platform::RegistryData>& value) {
    const std::string* text = textOf(value);
    if (text == nullptr || !base::ParseIsoTime(*text)) return std::nullopt;
    return *text;
}

}  // namespace

document::Summary SummaryOf(std::string_view host, const RecordValues& values) {
    document::Summary s;
    s.host = std::string(host.substr(0, document::kMaxSummaryHost));
    // Cut where a UTF-8 character starts.
    while (s.host.size() < host.size() && !s.host.empty() &&
           (static_cast<unsigned char>(host[s.host.size()]) & 0xC0) == 0x80)
        s.host.pop_back();
    if (const std::string* uuid = textOf(values.uuid); uuid != nullptr && hostinfo::IsCanonicalUuid(*uuid)) {
        s.uuid = *uuid;
    }
    if (values.macs) {
        if (const auto* macs = std::get_if<std::vector<std::string>>(&*values.macs)) {
            if (std::all_of(macs->begin(), macs->end(),
                            [](const std::string& m) { return hostinfo::IsCanonicalMac(m); }))
                s.macs = *macs;
        }
    }
    if (const std::string* version = textOf(values.version); version != nullptr && document::IsVersion(*version)) {
        s.version = *version;
    }
    s.lastRunTime = timeOf(values.lastRunTime);
    if (values.lastRunStatus) {
        if (const auto* status = std::get_if<std::uint32_t>(&*values.lastRunStatus)) s.lastRunStatus = *status;
    }
    s.lastSuccessTime = timeOf(values.lastSuccessTime);
    return s;
}

bool SummaryHealthy(const document::Summary& s, std::int64_t now) {
    if (!s.lastRunStatus || *s.lastRunStatus != 0 || !s.uuid || s.macs.empty() || !s.lastSuccessTime) return false;
    const auto success = base::ParseIsoTime(*s.lastSuccessTime);
    if (!success) return false;
    const std::int64_t age = now - *success;
    return age <= kFreshness && age >= -kFreshness;
}

}  // namespace task
