#pragma once

// Where and how the end-to-end tests run the command: natively, or as a
// Windows executable under Wine. The choice comes from the environment (see
// e2e_host.cpp), so one test binary serves both.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

struct Result {
    int status = -1;
    std::string stdoutBytes;
    std::string stderrBytes;
};

// Limits the command runs under (POSIX only); -1 leaves one as it is.
struct Limits {
    long long fileSize = -1;      // the largest file it may write, in bytes
    long long addressSpace = -1;  // its address space, in bytes
};

struct Host {
    std::filesystem::path collection;         // the binary under test
    std::filesystem::path standIn;            // the stand-in powershell to install
    std::string standInName;                  // "powershell" or "powershell.exe"
    std::string pathSeparator;                // ":" or ";"
    std::string pathVariable;                 // "$PATH" or "%PATH%", as the not-found message says
    std::string version;                      // the version the binary was built with
    std::vector<std::string> launcher;        // what runs the binary: nothing, a tool, or Wine
    std::string searchPathVariable;           // PATH, or WINEPATH under Wine
    std::string platform;                     // "posix" or "windows"
    std::filesystem::path closeFailsLibrary;  // preloaded to make closing collection.txt fail
    std::filesystem::path flushFailsLibrary;  // preloaded into Wine to make flushing collection.txt fail
    // Whether an address-space limit shows what the command does when memory
    // runs out: not under valgrind or AddressSanitizer, which need more
    // address space than any such limit leaves.
    bool addressSpaceCanBeLimited = false;

    // A host path as the binary under test sees it.
    std::string nativePath(const std::filesystem::path& path) const;

    // Runs `collection` (a copy of the binary under test) in `work` with `searchPath` as its search path and the
    // extra variables set and under `limits`, and collects what it printed and its status.
    Result runCollection(const std::filesystem::path& collection, const std::filesystem::path& work,
                         const std::string& searchPath, const std::vector<std::pair<std::string, std::string>>& env,
                         const Limits& limits = {}) const;
};

// A file that the command under test cannot open for writing. Root is stopped
// only by the immutable flag, which the object clears again when it goes.
struct ReadOnlyFile {
    std::filesystem::path path;
    std::string message;  // the system's message for opening it to write
    std::string error;    // why the file could not be made unwritable
    bool immutable = false;

    ReadOnlyFile() = default;
    ReadOnlyFile(ReadOnlyFile&& other) noexcept;
    ReadOnlyFile& operator=(ReadOnlyFile&&) = delete;
    ~ReadOnlyFile();
};

ReadOnlyFile makeReadOnly(const std::filesystem::path& path);

const Host& host();
std::filesystem::path scenarioRoot();

}  // namespace e2e
