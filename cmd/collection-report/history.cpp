#include "cmd/collection-report/history.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>

#include "base/ascii.h"
#include "base/json_scan.h"
#include "base/json_stream.h"
#include "cmd/collection-report/csv_reader.h"
#include "document/reader.h"
#include "hostinfo/mac.h"
#include "hostinfo/uuid.h"

namespace report {

namespace {

// A computer name is at most 15 characters, a DNS name at most 255: a
// longer field is no host's.
constexpr std::size_t kMaxName = 255;

base::Error atLine(std::size_t line, const std::string& what) {
    return base::Error{"line " + std::to_string(line) + ": " + what};
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// A field as this command wrote it: the quote mark it puts before what a
// spreadsheet would take for a formula is not the value's.
std::string_view value(std::string_view field) {
    if (field.size() > 1 && field[0] == '\'' && LooksLikeAFormula(field.substr(1))) field.remove_prefix(1);
    return field;
}

using Reader = std::function<std::optional<base::Error>(const std::function<bool(std::string_view)>&)>;

// Every row of the CSV `read` gives to `row`; the first error, the
// reader's or the row's, ends it.
std::optional<base::Error> eachRow(const Reader& read, const CsvRowSink& row) {
    CsvReader csv;
    std::optional<base::Error> failed;
    auto readErr = read([&](std::string_view piece) {
        failed = csv.Feed(piece, row);
        return !failed;
    });
    if (readErr) return readErr;
    if (failed) return failed;
    return csv.Finish(row);
}

constexpr std::size_t kNoColumn = static_cast<std::size_t>(-1);

// Where the wanted header name is among `header`'s fields, or kNoColumn.
// (Plain numbers, not optionals: the rows' code stays simple to follow.)
std::size_t column(const std::vector<std::string>& header, std::string_view wanted) {
    for (std::size_t i = 0; i < header.size(); ++i) {
        if (base::LowerAscii(trimmed(header[i])) == wanted) return i;
    }
    return kNoColumn;
}

Finding one(FindingKind kind, std::string subject, std::string detail, std::optional<std::size_t> host) {
    Finding f{kind, std::move(subject), std::move(detail), {}};
    if (host) f.hosts.push_back(*host);
    return f;
}

std::string joined(const std::vector<hostinfo::MacOctets>& items) {
    std::string out;
    hostinfo::CanonicalMacRoom room;
    for (const hostinfo::MacOctets& mac : items) {
        if (!out.empty()) out += ' ';
        out += hostinfo::CanonicalMac(mac, room);
    }
    return out;
}

}  // namespace

std::string NameKey(std::string_view name) {
    const std::size_t dot = name.find('.');
    return base::LowerAscii(name.substr(0, dot));
}

namespace {

// A row's fields (as kEarlierColumns names them, the addresses blank-
// separated) as an earlier host, or why it is not one.
std::expected<EarlierHost, std::string> earlierHost(const std::array<std::string_view, 5>& field) {
    EarlierHost h;
    h.host = std::string(field[0]);
    if (h.host.empty()) return std::unexpected("no host");
    if (h.host.size() > kMaxName)
        return std::unexpected("a host name longer than " + std::to_string(kMaxName) + " bytes");
    h.fileTime = std::string(field[1].substr(0, 64));
    h.ok = base::LowerAscii(trimmed(field[4])) == "ok";
    if (!h.ok) return h;
    h.uuid = base::LowerAscii(trimmed(field[2]));
    if (!hostinfo::IsCanonicalUuid(h.uuid)) return std::unexpected("the uuid is not one");
    std::string_view macs = field[3];
    while (!(macs = trimmed(macs)).empty()) {
        const std::size_t end = std::min(macs.find_first_of(" \t"), macs.size());
        const std::string mac = base::LowerAscii(macs.substr(0, end));
        macs.remove_prefix(end);
        if (!hostinfo::IsCanonicalMac(mac)) return std::unexpected("a MAC address that is not one");
        if (h.macs.size() == document::kMaxMacAddresses) {
            return std::unexpected("more than " + std::to_string(document::kMaxMacAddresses) + " MAC addresses");
        }
        h.macs.push_back(*hostinfo::ParseMac(mac));
    }
    std::sort(h.macs.begin(), h.macs.end());
    h.macs.erase(std::unique(h.macs.begin(), h.macs.end()), h.macs.end());
    return h;
}

// The value of kEarlierColumns[k], named `key`, at the cursor: null, a
// string (at most kMaxCsvField bytes of the file, CsvReader's bound), or
// for mac_addresses a list of strings, joined by a blank as the CSV holds
// them; into `text`.
std::optional<base::Error> earlierField(base::json::Cursor& c, const std::string& key, std::size_t k,
                                        std::string& text) {
    namespace json = base::json;
    const char first = c.s[c.i];
    if (first == 'n') return json::Literal(c, "null");
    if (first == '"' && k != 3) {
        json::Cursor end = c;
        if (auto err = json::String(end, nullptr)) return err;
        if (end.i - c.i > kMaxCsvField) return base::Error{"\"" + key + "\" is too long"};
        return json::String(c, &text);
    }
    if (first != '[' || k != 3) return base::Error{"\"" + key + "\" is of the wrong type"};
    auto item = json::Open(c);
    if (!item) return item.error();
    std::string mac;
    while (*item) {
        if (auto err = json::ToToken(c)) return err;
        if (c.s[c.i] != '"') return base::Error{"a MAC address that is not one"};
        if (auto err = json::String(c, &mac)) return err;
        if (mac.find_first_of(" \t") != std::string::npos) return base::Error{"a MAC address that is not one"};
        if (!text.empty()) text += ' ';
        text += mac;
        if (text.size() > kMaxCsvField) return base::Error{"\"mac_addresses\" is too long"};
        item = json::Next(c, ']');
        if (!item) return item.error();
    }
    return std::nullopt;
}

// A host's object of the report's own JSON (the "hosts" of --json): its
// fields as the CSV's, or why it is not one. Members other than these are
// passed over.
std::expected<EarlierHost, std::string> earlierHostOfJson(std::string_view object) {
    base::json::Cursor c{object};
    std::array<std::string, 5> text;
    std::array<bool, 5> seen{};
    const auto err = base::json::EachMember(c, [&](const std::string& key, std::optional<base::Error>& failed) {
        std::size_t k = 0;
        while (k < kEarlierColumns.size() && kEarlierColumns[k] != key) ++k;
        if (k == kEarlierColumns.size()) return false;
        if (seen[k]) {
            failed = base::Error{"two \"" + key + "\" members"};
        } else {
            seen[k] = true;
            failed = earlierField(c, key, k, text[k]);
        }
        return true;
    });
    if (err) return std::unexpected(err->text);
    for (std::size_t k = 0; k < kEarlierColumns.size(); ++k) {
        if (!seen[k]) return std::unexpected("no \"" + std::string(kEarlierColumns[k]) + "\"");
    }
    return earlierHost({text[0], text[1], text[2], text[3], text[4]});
}

// The rows of an earlier report's CSV, row by row.
struct EarlierCsv {
    explicit EarlierCsv(std::vector<EarlierHost>& into) : hosts(into) {}
    std::vector<EarlierHost>& hosts;
    std::array<std::size_t, std::size(kEarlierColumns)> at{};
    bool haveHeader = false;
    CsvReader csv;

    std::optional<base::Error> row(std::vector<std::string>& fields, std::size_t line) {
        if (!haveHeader) {
            for (std::size_t c = 0; c < std::size(kEarlierColumns); ++c) {
                at[c] = column(fields, kEarlierColumns[c]);
                if (at[c] == kNoColumn)
                    return atLine(line, "no column " + std::string(kEarlierColumns[c]) + " in the header");
            }
            haveHeader = true;
            return std::nullopt;
        }
        std::array<std::string_view, 5> field;
        for (std::size_t c = 0; c < field.size(); ++c) {
            field[c] = at[c] < fields.size() ? value(fields[at[c]]) : std::string_view{};
        }
        auto h = earlierHost(field);
        if (!h) return atLine(line, h.error());
        hosts.push_back(std::move(*h));
        return std::nullopt;
    }
    CsvRowSink sink() {
        return [this](std::vector<std::string>& fields, std::size_t line) { return row(fields, line); };
    }
    std::optional<base::Error> finish() {
        if (auto err = csv.Finish(sink())) return err;
        if (!haveHeader) return base::Error{"line 1: no header"};
        return std::nullopt;
    }
};

// The most of a file looked at to tell a JSON from a CSV: blanks before the
// first byte beyond that are neither.
constexpr std::size_t kHead = 4096;

}  // namespace

std::expected<std::vector<EarlierHost>, base::Error> ReadEarlierReport(const Reader& read) {
    std::vector<EarlierHost> hosts;
    EarlierCsv csv(hosts);
    const CsvRowSink row = csv.sink();
    base::json::ElementStream stream("hosts", kMaxHostObject,
                                     [&](std::string_view object, std::size_t index) -> std::optional<base::Error> {
                                         auto h = earlierHostOfJson(object);
                                         if (!h)
                                             return base::Error{"host " + std::to_string(index + 1) + ": " + h.error()};
                                         hosts.push_back(std::move(*h));
                                         return std::nullopt;
                                     });
    // The report's own JSON begins with '{' (after blanks or a byte-order
    // mark); its CSV never does, since its header names columns. The first
    // pieces are held until that byte tells which it is.
    enum class Kind { Unknown, Csv, Json } kind = Kind::Unknown;
    std::string head;
    std::optional<base::Error> failed;
    const auto feed = [&](std::string_view piece) {
        failed = kind == Kind::Json ? stream.Feed(piece) : csv.csv.Feed(piece, row);
        return !failed;
    };
    const auto decide = [&](bool atEnd) {
        constexpr std::string_view bom = "\xEF\xBB\xBF";
        if (!atEnd && head.size() < bom.size() && bom.starts_with(head)) return true;
        std::size_t i = head.starts_with(bom) ? 3 : 0;
        while (i < head.size() && (head[i] == ' ' || head[i] == '\t' || head[i] == '\r' || head[i] == '\n')) ++i;
        if (i == head.size() && head.size() < kHead && !atEnd) return true;
        kind = i < head.size() && head[i] == '{' ? Kind::Json : Kind::Csv;
        return feed(head);
    };
    const auto err = read([&](std::string_view piece) {
        if (kind != Kind::Unknown) return feed(piece);
        head.append(piece);
        return decide(false);
    });
    if (err) return std::unexpected(*err);
    if (!failed && kind == Kind::Unknown) decide(true);
    if (failed) return std::unexpected(*failed);
    if (kind == Kind::Json) {
        if (auto bad = stream.Finish()) return std::unexpected(*bad);
        if (!stream.Found()) return std::unexpected(base::Error{"no \"hosts\" in the report's JSON"});
    } else if (auto bad = csv.finish()) {
        return std::unexpected(*bad);
    }
    std::stable_sort(hosts.begin(), hosts.end(),
                     [](const EarlierHost& a, const EarlierHost& b) { return NameKey(a.host) < NameKey(b.host); });
    // Two rows of one key, as two files of one key give (PC01.txt beside
    // PC01.corp.txt): one is kept, marked, and compared with nothing.
    std::vector<EarlierHost> kept;
    kept.reserve(hosts.size());
    for (EarlierHost& h : hosts) {
        if (!kept.empty() && NameKey(kept.back().host) == NameKey(h.host)) {
            kept.back().duplicated = true;
            continue;
        }
        kept.push_back(std::move(h));
    }
    hosts = std::move(kept);
    return hosts;
}

std::expected<std::vector<std::string>, base::Error> ReadExpectedHosts(const Reader& read) {
    std::vector<std::string> names;
    bool first = true;
    std::size_t nameColumn = kNoColumn;  // kNoColumn: one name a line
    const auto err =
        eachRow(read, [&](std::vector<std::string>& fields, std::size_t line) -> std::optional<base::Error> {
            if (first) {
                first = false;
                for (const std::string_view wanted : kNameColumns) {
                    nameColumn = column(fields, wanted);
                    if (nameColumn != kNoColumn) return std::nullopt;
                }
                if (fields.size() > 1)
                    return atLine(line, "a CSV without a name column (Name, Device name, ComputerName)");
            }
            std::string_view name;
            // Every row has the first line's number of fields (CsvReader):
            // a plain list's rows one name each.
            name = trimmed(fields[nameColumn != kNoColumn ? nameColumn : 0]);
            if (name.size() > kMaxName)
                return atLine(line, "a name longer than " + std::to_string(kMaxName) + " bytes");
            if (!name.empty()) names.emplace_back(name);
            return std::nullopt;
        });
    if (err) return std::unexpected(*err);
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return NameKey(a) < NameKey(b); });
    names.erase(std::unique(names.begin(), names.end(),
                            [](const std::string& a, const std::string& b) { return NameKey(a) == NameKey(b); }),
                names.end());
    return names;
}

namespace {

// Each key's files, in their order.
std::map<std::string, std::vector<std::size_t>> filesByKey(const std::vector<HostFile>& files) {
    std::map<std::string, std::vector<std::size_t>> keys;
    for (std::size_t i = 0; i < files.size(); ++i) keys[NameKey(files[i].host)].push_back(i);
    return keys;
}

struct Keys {
    std::map<std::string, std::size_t> single;  // a key of one file, and its index
    std::set<std::string> duplicated;           // a key of more than one
};

Keys byKey(const std::vector<HostFile>& files) {
    Keys keys;
    for (auto& [key, indices] : filesByKey(files)) {
        if (indices.size() == 1) {
            keys.single.emplace(key, indices[0]);
        } else {
            keys.duplicated.insert(key);
        }
    }
    return keys;
}

// The key of each row, in the rows' order.
template <class Row, class Key>
std::vector<std::string> keysOf(const std::vector<Row>& rows, Key key) {
    std::vector<std::string> keys;
    keys.reserve(rows.size());
    for (const Row& row : rows) keys.push_back(key(row));
    return keys;
}

}  // namespace

std::vector<Finding> DuplicateFindings(const std::vector<HostFile>& files) {
    std::vector<Finding> out;
    for (auto& [key, indices] : filesByKey(files)) {
        if (indices.size() > 1) out.push_back({FindingKind::DuplicateHost, key, "", std::move(indices)});
    }
    return out;
}

std::vector<Finding> ChangeFindings(const std::vector<HostFile>& files, const std::vector<EarlierHost>& earlier) {
    const Keys keys = byKey(files);
    const std::map<std::string, std::size_t>& now = keys.single;
    std::vector<Finding> out;
    // The rows come sorted by NameKey, each key once (ReadEarlierReport):
    // their keys are in order too, for the look-ups below.
    const std::vector<std::string> then = keysOf(earlier, [](const EarlierHost& h) { return NameKey(h.host); });
    for (std::size_t i = 0; i < earlier.size(); ++i) {
        const EarlierHost* h = &earlier[i];
        if (keys.duplicated.contains(then[i]) || h->duplicated) continue;
        const auto found = now.find(then[i]);
        if (found == now.end()) {
            out.push_back(one(FindingKind::GoneHost, h->host, h->fileTime, std::nullopt));
            continue;
        }
        const HostFile& file = files[found->second];
        if (!h->ok || !file.identity) continue;
        if (file.identity->uuid != h->uuid) {
            out.push_back(one(FindingKind::UuidChanged, file.identity->uuid, h->uuid, found->second));
        }
        std::vector<hostinfo::MacOctets> macs(file.identity->macs.begin(), file.identity->macs.end());
        std::sort(macs.begin(), macs.end());
        macs.erase(std::unique(macs.begin(), macs.end()), macs.end());
        // The earlier row's addresses are sorted, each once (EarlierHost).
        const std::vector<hostinfo::MacOctets>& before = h->macs;
        std::vector<hostinfo::MacOctets> added, removed;
        std::set_difference(macs.begin(), macs.end(), before.begin(), before.end(), std::back_inserter(added));
        std::set_difference(before.begin(), before.end(), macs.begin(), macs.end(), std::back_inserter(removed));
        if (!added.empty() || !removed.empty()) {
            out.push_back(one(FindingKind::MacsChanged, joined(added), joined(removed), found->second));
        }
    }
    for (const auto& [key, index] : now) {
        if (!std::binary_search(then.begin(), then.end(), key)) {
            out.push_back(one(FindingKind::NewHost, files[index].host, "", index));
        }
    }
    return out;
}

std::vector<Finding> ExpectFindings(const std::vector<HostFile>& files, const std::vector<std::string>& expected) {
    const Keys keys = byKey(files);
    const std::map<std::string, std::size_t>& now = keys.single;
    // The names come sorted by NameKey, each key once (ReadExpectedHosts).
    const std::vector<std::string> wanted = keysOf(expected, [](const std::string& name) { return NameKey(name); });
    std::vector<Finding> out;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (!now.contains(wanted[i]) && !keys.duplicated.contains(wanted[i]))
            out.push_back(one(FindingKind::UnreportedHost, expected[i], "", std::nullopt));
    }
    for (const auto& [key, index] : now) {
        if (!std::binary_search(wanted.begin(), wanted.end(), key)) {
            out.push_back(one(FindingKind::UnknownHost, files[index].host, "", index));
        }
    }
    return out;
}

}  // namespace report
