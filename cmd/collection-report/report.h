#pragma once

// What collection-report makes of a folder of collected files: a row per
// host, and the findings across hosts.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "document/reader.h"

namespace report {

using document::Identity;

// One collected file: <host>.txt.
struct HostFile {
    std::string host;
    std::optional<std::int64_t> modified;  // seconds since 1970-01-01 UTC; unknown when the file could not be looked at
    std::expected<Identity, base::Error> identity;
    // The file's owner (DOMAIN\NAME), where the system shows owners.
    std::optional<std::string> owner = std::nullopt;
    // Where the row came from, when not "<host>.txt": the file's own name
    // (PC01.TXT), or an Intune export's page and row.
    std::string source = {};
    bool intuneRow = false;  // a row of an Intune export, not a file
};

// Where `file`'s row came from: its source, or "<host>.txt".
std::string SourceOf(const HostFile& file);

// Whether `owner` (DOMAIN\NAME, or a SID's text) is the computer account of
// `host`, the account a host's own copy to the share runs as: NAME is the
// host's name and "$", in any case, of any domain.
bool OwnedByItsHost(std::string_view owner, std::string_view host);

// A UUID that firmware reports for many machines, and the public page that
// lists it.
struct Placeholder {
    std::string_view uuid;  // canonical
    std::string_view source;
};
std::span<const Placeholder> KnownPlaceholders();

// In the order the report lists them.
enum class FindingKind {
    SharedUuid,
    PlaceholderUuid,
    SharedMac,
    UuidChanged,    // since the earlier report: subject the UUID now, detail the one then
    MacsChanged,    // subject the addresses added, detail those removed (each list blank-separated)
    ForeignOwner,   // subject the host, detail the file's owner: not the host's computer account
    DuplicateHost,  // subject the host's key (NameKey), its files: more than one of one key
    BadFile,
    StaleFile,
    PartialFile,
    NewHost,         // a file, and no row in the earlier report
    GoneHost,        // a row in the earlier report (detail: its file time), and no file
    UnreportedHost,  // expected, and no file
    UnknownHost,     // a file, and not expected
    Versions,
};

// A file a copy to the share left behind when it stopped before its rename
// (<host>.txt.<anything>.partial): the host's file there is then older than
// its last good run.
struct PartialFile {
    std::string name;
    std::optional<std::int64_t> modified;
};

// Whether `fileName` is such a file.
bool IsPartialName(std::string_view fileName);

struct Finding {
    FindingKind kind;
    // The UUID, MAC address or version; for a file, the host's (a partial
    // file's name); for a host with no file, its name.
    std::string subject;
    std::string detail;              // the placeholder's source, the file's reason or time
    std::vector<std::size_t> hosts;  // indices into the files, in their order
};

// The host of a file name: the name without ".txt" (in any case, as
// Windows compares names), or empty when the name does not end so or has
// nothing before it.
std::string_view HostOf(std::string_view fileName);

// Whether a spreadsheet would take `value`, a CSV field, for a formula (it
// begins with = + - @, a tab or a carriage return): the CSV puts a ' before
// it, and the reader of an earlier CSV takes that ' off again.
bool LooksLikeAFormula(std::string_view value);

// The findings among `files` (sorted by host), in the order of FindingKind,
// each kind by subject. A file is stale when modified more than `staleDays`
// days before `now`; a file whose time is unknown is not. Each of `partials`
// is a finding of its own. Up to `threads` threads sort what the hosts hold.
std::vector<Finding> Findings(const std::vector<HostFile>& files, std::int64_t now, int staleDays,
                              const std::vector<PartialFile>& partials = {}, unsigned threads = 1);

// UTC, ISO 8601: 2026-12-16T06:00:00Z.
std::string IsoTime(std::int64_t seconds);

// The CSV header line and a file's row (RFC 4180, CR LF ends); file_time is
// empty when it is unknown. Every field
// is quoted, text that is not UTF-8 or is a control character becomes
// U+FFFD, and a field that a spreadsheet would take for a formula (it begins
// with =, +, -, @, a tab or a carriage return) begins with a quote mark.
std::string CsvHeader();
std::string CsvRow(const HostFile& file);

// Text from a file for the console: printable ASCII as it is, every other
// byte, the blank and the backslash as \xHH, so nothing from a file can move
// the cursor, change colours, pass for another line or split a list of
// hosts. ReasonForConsole keeps the blank, for the reasons this command
// words.
std::string ForConsole(std::string_view text);
std::string ReasonForConsole(std::string_view text);
// An owner (DOMAIN\NAME) as Windows names it: the backslash between the
// two as it is (neither part can hold one), each part as ReasonForConsole
// gives it.
std::string OwnerForConsole(std::string_view owner);

// The most hosts a line of the report names: a finding of more gives the
// count, then the first of them (the CSV and the JSON list them all).
inline constexpr std::size_t kHostsNamed = 20;

// A finding as one line of the report (without the line end). A finding of
// many hosts says how many first: "shared uuid U: 3 hosts: a b c", and of
// more than kHostsNamed, "...: 4812 hosts, the first 20: a b ... t".
std::string FindingLine(const Finding& finding, const std::vector<HostFile>& files, int staleDays);

// The findings in the order the report lists them: by kind, each kind in
// the order it came.
void OrderFindings(std::vector<Finding>& findings);

// The text of `count` items, `piece(i)` each, made on up to `threads`
// threads and handed to `put` in the items' order, a block of items at a
// time: the same bytes as one thread gives, with at most a few blocks a
// thread in memory at once.
void PutInOrder(std::size_t count, unsigned threads, const std::function<std::string(std::size_t)>& piece,
                const std::function<void(std::string_view)>& put);

// The document --json writes (docs/collection-report.schema.json): when and
// by which version it was made, every
// host's row and every finding, handed to `put` a piece at a time, each
// host's and each finding's piece whole, the hosts' made on up to `threads`
// threads (PutInOrder). Text is JSON-escaped; bytes that are not UTF-8
// become U+FFFD.
// It says first when it was made (`time`, IsoTime) and by which version
// of this command.
void WriteJson(const std::vector<HostFile>& files, const std::vector<Finding>& findings,
               const std::function<void(std::string_view)>& put, unsigned threads = 1, std::string_view time = {},
               std::string_view version = {});

// The report's last line: "N hosts, M findings" and the line end.
std::string CountLine(std::size_t hosts, std::size_t findings);

}  // namespace report
