#pragma once

// What the end-to-end driver asks of the operating system it runs on: one
// file per platform, picked by the build.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "e2e_host.h"

namespace e2e {

// How a command is started: the program's path first in `argv`, the whole
// environment as NAME=VALUE entries, the working directory, and where its
// standard error goes. Standard input is the null device, or a pipe that holds
// `stdinBytes` (at most a pipe's buffer) and then ends, when there are any.
struct Launch {
    std::vector<std::string> argv;
    std::vector<std::string> environment;
    std::filesystem::path workDir;
    std::filesystem::path stderrFile;
    Limits limits;
    std::string stdinBytes;
};

// Runs the command to its end and collects its standard output and status.
// Standard error is read back from the file.
Result runProcess(const Launch& launch);

// This process's environment, as NAME=VALUE entries.
std::vector<std::string> currentEnvironment();

// Whether an environment entry sets `name`: compared without regard to case
// on Windows, exactly on POSIX.
bool setsVariable(std::string_view entry, std::string_view name);

// The native platform's side of the host: its name, the stand-in's file name,
// the search path's separator, variable and spelling in messages, and what
// the platform can show.
void describeNativeHost(Host& host);

// collection.txt cannot be opened for writing: immutable for root, mode 0444
// otherwise (POSIX); the read-only attribute (Windows).
FileFault makeReadOnly(const std::filesystem::path& path);

// Another process holds the file open and shares it with nobody (Windows);
// POSIX has no such thing, so there it is an error.
FileFault holdWithoutSharing(const std::filesystem::path& path);

// Makes a FIFO at `path` (POSIX); Windows has none: there it is an error.
// Returns why it could not, or nothing.
std::string makeFifo(const std::filesystem::path& path);

}  // namespace e2e
