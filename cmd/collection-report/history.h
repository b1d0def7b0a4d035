#pragma once

// What the report compares a folder with: an earlier report's CSV (--since)
// and the hosts an inventory expects (--expect). Both files are untrusted:
// what is kept of a row is bounded, and the error says the line at fault.

#include <array>
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "cmd/collection-report/report.h"
#include "hostinfo/mac.h"

namespace report {

// A host's name as Windows compares computer names: ASCII letters without
// their case, and a DNS name by its first label (pc01.corp.example is
// PC01). Every other byte as it is.
std::string NameKey(std::string_view name);

// One row of an earlier report.
struct EarlierHost {
    std::string host;
    std::string fileTime;                   // as the row gives it; may be empty
    bool ok = false;                        // the row's status was "ok": its UUID and addresses are known
    std::string uuid;                       // canonical
    std::vector<hostinfo::MacOctets> macs;  // sorted, each once
    // The earlier report had more than one row of this host's key: none is
    // compared, and the host is neither new nor gone.
    bool duplicated = false;
};

// The header names an earlier report is read by (in any order, any case,
// among other columns).
inline constexpr std::array<std::string_view, 5> kEarlierColumns = {"host", "file_time", "uuid", "mac_addresses",
                                                                    "status"};

// The largest host's object a --json report holds that is read back: one
// of a host's most MAC addresses with room to spare.
inline constexpr std::size_t kMaxHostObject = std::size_t{1} << 20;

// The rows of the earlier report handed over a piece at a time by `read`:
// the CSV --csv writes, or a spreadsheet's copy of it, or the JSON --json
// writes (its "hosts", each an object of at most kMaxHostObject bytes;
// nothing else of it is kept), sorted by
// NameKey, one row of a key kept (marked `duplicated` when it had more). A missing column, a row of status
// "ok" whose UUID or address is not one: an error with its line.
std::expected<std::vector<EarlierHost>, base::Error> ReadEarlierReport(
    const std::function<std::optional<base::Error>(const std::function<bool(std::string_view)>&)>& read);

// The header names of an inventory's export that hold a computer's name
// (any case): "Name" (Get-ADComputer, Configuration Manager's device list),
// "Device name" (Intune's device export), "DeviceName", "ComputerName",
// "displayName" (Microsoft Entra ID's device list).
inline constexpr std::string_view kNameColumns[] = {"name", "device name", "devicename", "computername", "displayname"};

// The hosts an inventory expects, handed over like ReadEarlierReport's: a
// CSV whose first line has one of kNameColumns, or one name a line (blanks
// around a name and empty lines are passed over). Each kept once by its
// NameKey, sorted by it.
std::expected<std::vector<std::string>, base::Error> ReadExpectedHosts(
    const std::function<std::optional<base::Error>(const std::function<bool(std::string_view)>&)>& read);

// The keys (NameKey) that more than one of `files` has: PC01.txt beside
// pc01.TXT, PC01.corp.txt or PC01.0.txt, each a finding naming its files.
// No such file is taken for a host by ChangeFindings or ExpectFindings:
// which of them is the host's own, the report cannot tell.
std::vector<Finding> DuplicateFindings(const std::vector<HostFile>& files);

// The changes between `earlier` and `files` (sorted by host): a host whose
// UUID changed, whose physical addresses changed, a host new since then, a
// host gone since then. Hosts are matched by NameKey; a bad file now, or a
// row that was not ok then, is no change of UUID or addresses; a key of
// more than one file is none of these (DuplicateFindings). `earlier` is
// as ReadEarlierReport gives it: sorted by NameKey, each key once.
std::vector<Finding> ChangeFindings(const std::vector<HostFile>& files, const std::vector<EarlierHost>& earlier);

// The hosts `expected` holds with no file, and the files of hosts it does
// not hold; a key of more than one file is neither (DuplicateFindings). `expected` is as ReadExpectedHosts gives it:
// sorted by NameKey, each key once.
std::vector<Finding> ExpectFindings(const std::vector<HostFile>& files, const std::vector<std::string>& expected);

}  // namespace report
