#include "cmd/collection-report/report.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>

#include "base/ascii.h"
#include "base/hex.h"
#include "base/iso_time.h"
#include "base/parallel.h"
#include "base/utf8.h"
#include "hostinfo/mac.h"

namespace report {

namespace {

constexpr std::string_view kSmbios =
    "DMTF SMBIOS reference, DSP0134: the UUID of the system information structure is all 00h when not present, "
    "all FFh when not set";
constexpr std::string_view kCapa = "CapaSystems, \"Non-Unique UUID\" (CapaInstaller documentation)";
constexpr std::string_view kHay = "Anthony C. Hay, \"SMBIOS UUID FAIL\" (2012)";

constexpr Placeholder kPlaceholders[] = {
    {"00000000-0000-0000-0000-000000000000", kSmbios}, {"ffffffff-ffff-ffff-ffff-ffffffffffff", kSmbios},
    {"03000200-0400-0500-0006-000700080009", kHay},    {"00020003-0004-0005-0006-000700080009", kCapa},
    {"fefefefe-fefe-fefe-fefe-fefefefefefe", kCapa},   {"07090201-0103-0301-0807-060504030201", kCapa},
    {"58585858-5858-5858-5858-585858585858", kHay},    {"56f49712-ffff-ffff-ffff-ffffffffffff", kCapa},
    {"93309712-ffff-ffff-ffff-ffffffffffff", kCapa},   {"50fb9712-ffff-ffff-ffff-ffffffffffff", kCapa},
    {"61f39712-ffff-ffff-ffff-ffffffffffff", kCapa},   {"52309712-ffff-ffff-ffff-ffffffffffff", kCapa},
    {"dc698397-fa54-4cf2-82c8-b1b5307a6a7f", kCapa},   {"8e275844-178f-44a8-aceb-a7d7e5178c63", kCapa},
    {"890e2d14-cacd-45d1-ae66-bc80e8bfeb0f", kCapa},
};

std::string_view placeholderSource(std::string_view uuid) {
    for (const Placeholder& p : kPlaceholders) {
        if (p.uuid == uuid) return p.source;
    }
    return {};
}

// Who holds what: a subject (a UUID, address or version) and the index of
// a host holding it, sorted, so that each subject's hosts are together and
// in order.
using Holders = std::vector<std::pair<std::string_view, std::size_t>>;

// Calls `group(subject, hosts)` for each subject of the sorted `holders`.
template <typename Group>
void eachSubject(const Holders& holders, Group group) {
    std::vector<std::size_t> hosts;
    for (std::size_t i = 0; i < holders.size(); ++i) {
        hosts.push_back(holders[i].second);
        if (i + 1 == holders.size() || holders[i + 1].first != holders[i].first) {
            group(holders[i].first, hosts);
            hosts.clear();
        }
    }
}

// A MAC address and the host holding it; a six-octet address also as a
// number, which sorts in the same order in a fraction of the time.
struct MacHolder {
    std::uint64_t number;  // for six octets
    std::size_t host;
    const hostinfo::MacOctets* mac;
    bool sixOctets;
};

constexpr std::size_t kSixOctets = 6;

std::uint64_t macNumber(const hostinfo::MacOctets& mac) {
    std::uint64_t n = 0;
    for (std::size_t k = 0; k < mac.size(); ++k) n = n << 8 | mac[k];
    return n;
}

// Subjects that more than one host holds, each with those hosts in order.
void shared(FindingKind kind, const Holders& holders, std::vector<Finding>& out) {
    eachSubject(holders, [&](std::string_view subject, const std::vector<std::size_t>& hosts) {
        if (hosts.size() > 1) out.push_back({kind, std::string(subject), {}, hosts});
    });
}

// The text as the CSV holds it: UTF-8, with U+FFFD for what is not, or is a
// control character.
std::string csvText(std::string_view s) {
    // Most fields are printable ASCII, kept as they are.
    if (std::all_of(s.begin(), s.end(), [](char c) { return c >= 0x20 && c < 0x7F; })) return std::string(s);
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        const std::size_t n = base::utf8::SequenceLength(s, i);
        if (n == 0 || b < 0x20 || b == 0x7F) {
            out += base::utf8::kReplacement;
            ++i;
            continue;
        }
        out.append(s, i, n);
        i += n;
    }
    return out;
}

// The three sorts side by side. Six-octet addresses sort as numbers, any
// other length by its octets: both in the order of their canonical text.
void sortSideBySide(Holders& uuids, Holders& versions, std::vector<MacHolder>& macAddresses, unsigned threads) {
    base::ForEachInParallel(3, threads, [&](std::size_t which, unsigned /*worker*/) {
        if (which < 2) {
            Holders& h = which == 0 ? uuids : versions;
            std::sort(h.begin(), h.end());
            return;
        }
        std::sort(macAddresses.begin(), macAddresses.end(), [](const MacHolder& a, const MacHolder& b) {
            if (a.sixOctets && b.sixOctets) {
                if (a.number != b.number) return a.number < b.number;
            } else if (*a.mac != *b.mac) {
                return *a.mac < *b.mac;
            }
            return a.host < b.host;
        });
    });
}

// The addresses more than one host holds, each with those hosts in order,
// from the sorted `holders`: a host that lists one address twice shares it
// with no one.
void sharedMacs(const std::vector<MacHolder>& holders, std::vector<Finding>& out) {
    std::vector<std::size_t> hosts;
    for (std::size_t i = 0; i < holders.size(); ++i) {
        if (hosts.empty() || hosts.back() != holders[i].host) hosts.push_back(holders[i].host);
        if (i + 1 == holders.size() || *holders[i + 1].mac != *holders[i].mac) {
            if (hosts.size() > 1)
                out.push_back({FindingKind::SharedMac, hostinfo::CanonicalMac(*holders[i].mac), {}, hosts});
            hosts.clear();
        }
    }
}

void csvField(std::string& line, std::string_view value) {
    std::string text = csvText(value);
    // The formula check looks at the value before U+FFFD replaced a tab or
    // a carriage return.
    if (LooksLikeAFormula(value)) text.insert(0, "'");
    if (!line.empty()) line += ',';
    line += '"';
    for (const char c : text) {
        if (c == '"') line += '"';
        line += c;
    }
    line += '"';
}

}  // namespace

std::span<const Placeholder> KnownPlaceholders() { return kPlaceholders; }

bool LooksLikeAFormula(std::string_view value) {
    return !value.empty() && std::string_view("=+-@\t\r").find(value[0]) != std::string_view::npos;
}

bool OwnedByItsHost(std::string_view owner, std::string_view host) {
    const std::size_t slash = owner.rfind('\\');
    if (slash == std::string_view::npos || slash == 0) return false;
    const std::string_view account = owner.substr(slash + 1);
    return account.size() == host.size() + 1 && account.back() == '$' &&
           base::EqualIgnoringAsciiCase(account.substr(0, host.size()), host);
}

namespace {

// Whether `name` ends with `suffix` (lower case), in any case, as Windows
// compares file names' ASCII letters.
bool endsWithAnyCase(std::string_view name, std::string_view suffix) {
    return name.size() >= suffix.size() &&
           base::EqualIgnoringAsciiCase(name.substr(name.size() - suffix.size()), suffix);
}

}  // namespace

std::string SourceOf(const HostFile& file) { return file.source.empty() ? file.host + ".txt" : file.source; }

std::string_view HostOf(std::string_view fileName) {
    constexpr std::string_view suffix = ".txt";
    if (fileName.size() <= suffix.size() || !endsWithAnyCase(fileName, suffix)) return {};
    return fileName.substr(0, fileName.size() - suffix.size());
}

bool IsPartialName(std::string_view fileName) {
    constexpr std::string_view suffix = ".partial";
    if (!endsWithAnyCase(fileName, suffix)) return false;
    const std::string lower = base::LowerAscii(fileName);
    const auto txt = lower.find(".txt.");
    // Something of the host's before ".txt.", something between it and
    // ".partial".
    return txt != std::string::npos && txt > 0 && txt + 5 < fileName.size() - suffix.size();
}

std::vector<Finding> Findings(const std::vector<HostFile>& files, std::int64_t now, int staleDays,
                              const std::vector<PartialFile>& partials, unsigned threads) {
    Holders uuids, versions;
    std::vector<MacHolder> macAddresses;
    std::vector<Finding> bad, stale, foreign;
    const std::int64_t oldest = now - static_cast<std::int64_t>(staleDays) * 86400;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const HostFile& f = files[i];
        if (f.modified && *f.modified < oldest) {
            stale.push_back({FindingKind::StaleFile, f.host, IsoTime(*f.modified), {i}});
        }
        if (f.owner && !OwnedByItsHost(*f.owner, f.host)) {
            foreign.push_back({FindingKind::ForeignOwner, f.host, *f.owner, {i}});
        }
        if (!f.identity) {
            bad.push_back({FindingKind::BadFile, f.host, f.identity.error().text, {i}});
            continue;
        }
        const Identity& id = *f.identity;
        uuids.emplace_back(id.uuid, i);
        versions.emplace_back(id.version, i);
        for (const hostinfo::MacOctets& mac : id.macs)
            macAddresses.push_back({macNumber(mac), i, &mac, mac.size() == kSixOctets});
    }
    sortSideBySide(uuids, versions, macAddresses, threads);
    std::vector<Finding> out;
    shared(FindingKind::SharedUuid, uuids, out);
    eachSubject(uuids, [&](std::string_view uuid, const std::vector<std::size_t>& hosts) {
        const std::string_view source = placeholderSource(uuid);
        if (!source.empty())
            out.push_back({FindingKind::PlaceholderUuid, std::string(uuid), std::string(source), hosts});
    });
    sharedMacs(macAddresses, out);
    out.insert(out.end(), foreign.begin(), foreign.end());
    out.insert(out.end(), bad.begin(), bad.end());
    out.insert(out.end(), stale.begin(), stale.end());
    for (const PartialFile& p : partials) {
        out.push_back({FindingKind::PartialFile, p.name, p.modified ? IsoTime(*p.modified) : "", {}});
    }
    if (!versions.empty() && versions.front().first != versions.back().first) {
        eachSubject(versions, [&](std::string_view version, const std::vector<std::size_t>& hosts) {
            out.push_back({FindingKind::Versions, std::string(version), {}, hosts});
        });
    }
    return out;
}

std::string IsoTime(std::int64_t seconds) { return base::IsoTime(seconds); }

std::string CsvHeader() { return "host,file_time,version,uuid,mac_addresses,pci_adapters,adapters,status\r\n"; }

std::string CsvRow(const HostFile& file) {
    std::string line;
    csvField(line, file.host);
    csvField(line, file.modified ? IsoTime(*file.modified) : std::string());
    if (file.identity) {
        const Identity& id = *file.identity;
        std::string macs;
        hostinfo::CanonicalMacRoom room;
        for (const hostinfo::MacOctets& mac : id.macs) {
            if (!macs.empty()) macs += ' ';
            macs += hostinfo::CanonicalMac(mac, room);
        }
        csvField(line, id.version);
        csvField(line, id.uuid);
        csvField(line, macs);
        csvField(line, id.pciAdapters ? std::to_string(*id.pciAdapters) : std::string());
        csvField(line, id.adapters ? std::to_string(*id.adapters) : std::string());
        csvField(line, "ok");
    } else {
        for (int i = 0; i < 5; ++i) csvField(line, "");
        csvField(line, file.identity.error().text);
    }
    return line + "\r\n";
}

namespace {

std::string forConsole(std::string_view text, bool keepBlanks) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const unsigned char b = static_cast<unsigned char>(c);
        if ((b > 0x20 || (keepBlanks && b == 0x20)) && b < 0x7F && c != '\\') {
            out += c;
        } else {
            out += "\\x";
            base::AppendHexByte(out, b);
        }
    }
    return out;
}

}  // namespace

std::string ForConsole(std::string_view text) { return forConsole(text, false); }

std::string ReasonForConsole(std::string_view text) { return forConsole(text, true); }

std::string OwnerForConsole(std::string_view owner) {
    const std::size_t slash = owner.find('\\');
    if (slash == std::string_view::npos) return ReasonForConsole(owner);
    return ReasonForConsole(owner.substr(0, slash)) + "\\" + ReasonForConsole(owner.substr(slash + 1));
}

namespace {

// A file as a line names it ("file PC01.txt"), or an Intune export's row
// ("row PC01 (page-1.json row 3)").
std::string named(const HostFile& f) {
    if (f.intuneRow) return "row " + ForConsole(f.host) + " (" + ReasonForConsole(f.source) + ")";
    return "file " + ForConsole(SourceOf(f));
}

}  // namespace

std::string FindingLine(const Finding& f, const std::vector<HostFile>& files, int staleDays) {
    std::string line;
    switch (f.kind) {
        case FindingKind::SharedUuid: line = "shared uuid " + f.subject; break;
        case FindingKind::PlaceholderUuid: line = "placeholder uuid " + f.subject + " (" + f.detail + ")"; break;
        case FindingKind::SharedMac: line = "shared mac " + f.subject; break;
        case FindingKind::BadFile: return "bad " + named(files[f.hosts[0]]) + ": " + ReasonForConsole(f.detail);
        case FindingKind::StaleFile:
            return "stale " + named(files[f.hosts[0]]) + ": written " + f.detail + ", more than " +
                   std::to_string(staleDays) + " days ago";
        case FindingKind::PartialFile:
            return "partial file " + ForConsole(f.subject) + ": written " +
                   (f.detail.empty() ? std::string("at an unknown time") : f.detail) +
                   ", a copy that stopped before its rename";
        case FindingKind::Versions: line = "version " + ForConsole(f.subject); break;
        case FindingKind::UuidChanged:
            return "uuid changed on " + ForConsole(files[f.hosts[0]].host) + ": " + f.detail + " then, " + f.subject +
                   " now";
        case FindingKind::MacsChanged:
            return "mac addresses changed on " + ForConsole(files[f.hosts[0]].host) + ": added " +
                   (f.subject.empty() ? "none" : ReasonForConsole(f.subject)) + "; removed " +
                   (f.detail.empty() ? "none" : ReasonForConsole(f.detail));
        case FindingKind::ForeignOwner:
            return "foreign owner " + ForConsole(SourceOf(files[f.hosts[0]])) + ": " + OwnerForConsole(f.detail) +
                   ", not the host's computer account";
        case FindingKind::DuplicateHost: {
            std::string names;
            for (const std::size_t i : f.hosts) {
                names += " " + (files[i].intuneRow ? ReasonForConsole("(" + files[i].source + ")")
                                                   : ForConsole(SourceOf(files[i])));
            }
            const bool rows = files[f.hosts[0]].intuneRow;
            return "duplicate host " + ForConsole(f.subject) + ": " + std::to_string(f.hosts.size()) +
                   (rows ? " rows" : " files") + ", none taken for --since or --expect:" + names;
        }
        case FindingKind::NewHost:
            return "new host " + ForConsole(f.subject) + ": a file now, no row in the earlier report";
        case FindingKind::GoneHost:
            return "gone host " + ForConsole(f.subject) + ": no file now, its file then written " +
                   (f.detail.empty() ? std::string("at an unknown time") : ForConsole(f.detail));
        case FindingKind::UnreportedHost: return "unreported host " + ForConsole(f.subject) + ": expected, no file";
        case FindingKind::UnknownHost: return "unknown host " + ForConsole(f.subject) + ": a file, not expected";
    }
    const std::size_t count = f.hosts.size();
    line += ": " + std::to_string(count) + (count == 1 ? " host" : " hosts");
    line += count > kHostsNamed ? ", the first " + std::to_string(kHostsNamed) + ":" : std::string(":");
    for (std::size_t i = 0; i < std::min(count, kHostsNamed); ++i) line += ' ' + ForConsole(files[f.hosts[i]].host);
    return line;
}

void OrderFindings(std::vector<Finding>& findings) {
    std::stable_sort(findings.begin(), findings.end(),
                     [](const Finding& a, const Finding& b) { return a.kind < b.kind; });
}

namespace {

// A JSON string: the quote, the backslash and control characters escaped,
// DEL too, and each byte that is not UTF-8 as U+FFFD. Not the document's
// escaper (document/writer.cpp), on purpose: collection.txt's bytes are
// fixed to the last escape (< > & and U+2028/U+2029 as \u escapes, DEL as
// it is), while the report's JSON is read by people and tools that want
// DEL, a control character, escaped and names as they are.
std::string jsonText(std::string_view s) {
    std::string out = "\"";
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        const std::size_t n = base::utf8::SequenceLength(s, i);
        if (n == 0) {
            out += "\\ufffd";
            ++i;
            continue;
        }
        if (b == '"' || b == '\\') {
            out += '\\';
            out += static_cast<char>(b);
        } else if (b < 0x20 || b == 0x7F) {
            out += "\\u00";
            base::AppendHexByte(out, b);
        } else {
            out.append(s, i, n);
        }
        i += n;
    }
    return out + "\"";
}

std::string jsonTextOrNull(std::string_view s) { return s.empty() ? "null" : jsonText(s); }

constexpr std::string_view kindName(FindingKind kind) {
    switch (kind) {
        case FindingKind::SharedUuid: return "shared_uuid";
        case FindingKind::PlaceholderUuid: return "placeholder_uuid";
        case FindingKind::SharedMac: return "shared_mac";
        case FindingKind::BadFile: return "bad_file";
        case FindingKind::StaleFile: return "stale_file";
        case FindingKind::PartialFile: return "partial_file";
        case FindingKind::Versions: return "version";
        case FindingKind::UuidChanged: return "uuid_changed";
        case FindingKind::MacsChanged: return "mac_addresses_changed";
        case FindingKind::ForeignOwner: return "foreign_owner";
        case FindingKind::DuplicateHost: return "duplicate_host";
        case FindingKind::NewHost: return "new_host";
        case FindingKind::GoneHost: return "gone_host";
        case FindingKind::UnreportedHost: return "unreported_host";
        case FindingKind::UnknownHost: return "unknown_host";
    }
    return "";
}

std::string jsonHost(const HostFile& f) {
    std::string out = "\n    {\"host\": " + jsonText(f.host) + ", \"source\": " + jsonText(SourceOf(f)) +
                      ", \"file_time\": " + (f.modified ? jsonText(IsoTime(*f.modified)) : std::string("null"));
    if (!f.identity) {
        return out + ", \"status\": " + jsonText(f.identity.error().text) +
               ", \"version\": null, \"uuid\": null, \"mac_addresses\": null, \"pci_adapters\": null, "
               "\"adapters\": null}";
    }
    const Identity& id = *f.identity;
    out += ", \"status\": \"ok\", \"version\": " + jsonText(id.version) + ", \"uuid\": " + jsonText(id.uuid) +
           ", \"mac_addresses\": [";
    hostinfo::CanonicalMacRoom room;
    for (std::size_t i = 0; i < id.macs.size(); ++i) {
        out += i == 0 ? "\"" : ", \"";
        out += hostinfo::CanonicalMac(id.macs[i], room);
        out += '"';
    }
    const auto count = [](const std::optional<std::size_t>& n) { return n ? std::to_string(*n) : "null"; };
    return out + "], \"pci_adapters\": " + count(id.pciAdapters) + ", \"adapters\": " + count(id.adapters) + "}";
}

std::string jsonFinding(const Finding& f, const std::vector<HostFile>& files) {
    std::string out = "\n    {\"kind\": \"" + std::string(kindName(f.kind)) + "\", \"value\": " + jsonText(f.subject) +
                      ", \"detail\": " + jsonTextOrNull(f.detail) + ", \"hosts\": [";
    for (std::size_t i = 0; i < f.hosts.size(); ++i) out += (i == 0 ? "" : ", ") + jsonText(files[f.hosts[i]].host);
    return out + "]}";
}

}  // namespace

void PutInOrder(std::size_t count, unsigned threads, const std::function<std::string(std::size_t)>& piece,
                const std::function<void(std::string_view)>& put) {
    constexpr std::size_t kItemsABlock = 256;
    const std::size_t blocks = (count + kItemsABlock - 1) / kItemsABlock;
    const std::size_t batch = std::size_t{std::max(threads, 1U)} * 4;
    std::vector<std::string> made(std::min(batch, blocks));
    for (std::size_t first = 0; first < blocks; first += batch) {
        const std::size_t n = std::min(batch, blocks - first);
        base::ForEachInParallel(n, threads, [&](std::size_t b, unsigned /*worker*/) {
            std::string& text = made[b];
            text.clear();
            const std::size_t begin = (first + b) * kItemsABlock;
            for (std::size_t i = begin; i < std::min(begin + kItemsABlock, count); ++i) text += piece(i);
        });
        for (std::size_t b = 0; b < n; ++b) put(made[b]);
    }
}

void WriteJson(const std::vector<HostFile>& files, const std::vector<Finding>& findings,
               const std::function<void(std::string_view)>& put, unsigned threads, std::string_view time,
               std::string_view version) {
    put("{\n  \"report_time\": " + jsonText(time) + ",\n  \"report_version\": " + jsonText(version) +
        ",\n  \"hosts\": [");
    PutInOrder(
        files.size(), threads, [&](std::size_t i) { return (i == 0 ? "" : ",") + jsonHost(files[i]); }, put);
    put(files.empty() ? "],\n  \"findings\": [" : "\n  ],\n  \"findings\": [");
    for (std::size_t i = 0; i < findings.size(); ++i) put((i == 0 ? "" : ",") + jsonFinding(findings[i], files));
    put(findings.empty() ? "]\n}\n" : "\n  ]\n}\n");
}

std::string CountLine(std::size_t hosts, std::size_t findings) {
    return std::to_string(hosts) + (hosts == 1 ? " host, " : " hosts, ") + std::to_string(findings) +
           (findings == 1 ? " finding\n" : " findings\n");
}

}  // namespace report
