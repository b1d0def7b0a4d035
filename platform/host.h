#pragma once

// What collection-task needs to know of the host, from the system itself:
// never from the environment, which its caller sets.

#include <cstddef>
#include <expected>
#include <string>

#include "base/error.h"

namespace platform {

// The NetBIOS name of the computer.
std::expected<std::string, base::Error> ComputerName();

// The Windows folder (C:\Windows), as the system reports it for the whole
// machine.
std::expected<std::string, base::Error> WindowsFolder();

// The folder for all users' program data (C:\ProgramData).
std::expected<std::string, base::Error> ProgramDataFolder();

// The folder of this program's own file.
std::expected<std::string, base::Error> ProgramFolder();

// `count` bytes from the system's random source, as 2 * `count` lowercase
// hex digits.
std::expected<std::string, base::Error> RandomHex(std::size_t count);

// The time now, UTC, ISO 8601 (2027-01-02T06:00:03Z).
std::string UtcTimeNow();

}  // namespace platform
