#pragma once

// collection-task's rules, apart from the system so that every build tests
// them: which drop share it writes to, under which name, the environment
// collection.exe runs in, and the message its record keeps. It runs as
// SYSTEM: nothing a user of the host or another host on the share can set
// may steer these.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "document/summary.h"
#include "platform/registry.h"

namespace task {

// Why `share`, as read from the registry, is not a folder collection-task
// writes to, or nothing: it must be an absolute folder path, a UNC path
// \\server\share[\folder...] or a local X:\folder[\...] (which the tests use in
// place of a share), with backslashes only and one trailing backslash at
// most. Refused: a quote, a character Windows does not allow in a file name
// (< > | ? * and control characters), a ':' after the drive, an empty, "."
// or ".." component, one that ends in a dot or a blank (Windows drops those,
// so two texts would name one file), a device name as a component (CON,
// NUL, COM1, LPT1, CONIN$ and the like, with or without an extension), and
// the \\?\ and \\.\ forms (platform::IsDeviceName). The reason reads after
// "the share ".
std::optional<std::string> ShareRefusal(std::string_view share);

// The share with its trailing backslash, if any, dropped.
std::string_view ShareFolder(std::string_view share);

// The host's file on the share: "<share>\<host>.txt", the share's trailing
// backslash, if any, dropped. `share` is one ShareRefusal takes, `host` one
// HostNameRefusal takes.
std::string HostFileOnShare(std::string_view share, std::string_view host);

// Why `name`, the NetBIOS computer name, cannot be the host's file name on
// the share (<name>.txt), or nothing: 1 to 15 characters of letters, digits
// and - _ ! # $ % & ' ( ) @ ^ { } ~, not all of them dots, not a device name.
// The reason reads after "the computer name ".
std::optional<std::string> HostNameRefusal(std::string_view name);

// The whole environment collection.exe runs in, as NAME=value entries,
// sorted by name as CreateProcessW wants them: nothing is inherited, so
// nothing a user or an installer could put in the machine's environment
// (PATH, PSModulePath, a .NET profiler) reaches PowerShell. `windows` is the
// Windows folder (C:\Windows), as the system reports it; `temp` the run's
// own temporary folder, which only SYSTEM and Administrators may write to
// (never C:\Windows\Temp, where users may create files).
//   PATH=<windows>\System32\WindowsPowerShell\v1.0;<windows>\System32;<windows>
//   PATHEXT=.COM;.EXE
//   PSModulePath=<windows>\System32\WindowsPowerShell\v1.0\Modules
//   SystemDrive=C:  SystemRoot and windir=<windows>
//   TEMP and TMP=<temp>
std::vector<std::string> TaskEnvironment(std::string_view windows, std::string_view temp);

// `count` random bytes as 2 * `count` lowercase hex digits
// (platform::RandomHex).
using RandomHexSource = std::function<std::expected<std::string, base::Error>(std::size_t count)>;

// The name a copy is written under on the share, beside `target` (the
// host's file), before it replaces it: "<target>.<32 hex digits>.partial",
// the digits 16 random bytes, so that nobody else can have chosen it (the
// copy is created exclusively under it). Failure: the random source's.
std::expected<std::string, base::Error> PartialName(std::string_view target, const RandomHexSource& random);

// The first line of `output` (up to a CR or LF), at most `limit` bytes of it,
// cut where a UTF-8 character starts, control characters as blanks: the
// message the run's record keeps.
std::string FirstLine(std::string_view output, std::size_t limit);

// The run's record as the registry holds it, each value absent when it is
// not there.
struct RecordValues {
    std::optional<platform::RegistryData> uuid;             // Uuid
    std::optional<platform::RegistryData> macs;             // MacAddresses
    std::optional<platform::RegistryData> version;          // Version
    std::optional<platform::RegistryData> lastRunTime;      // LastRunTime
    std::optional<platform::RegistryData> lastRunStatus;    // LastRunStatus
    std::optional<platform::RegistryData> lastSuccessTime;  // LastSuccessTime
};

// The summary of `host`'s record: each value only as collection-task
// writes it (type and form), null otherwise; the addresses only when every
// one is canonical. `host` is cut to document::kMaxSummaryHost bytes.
document::Summary SummaryOf(std::string_view host, const RecordValues& values);

// How recent the last good run must be for --summary to end with 0: the
// task runs daily, so two days let one missed run (a host off for a day)
// pass and still show a host whose task stopped running within two.
inline constexpr std::int64_t kFreshness = std::int64_t{2} * 86400;

// Whether the summary shows a healthy host at `now` (seconds since 1970):
// its last run ended with 0, it has an identity, and its last good run is
// within kFreshness of now, either way (a clock set back is no fresher).
bool SummaryHealthy(const document::Summary& summary, std::int64_t now);

}  // namespace task
