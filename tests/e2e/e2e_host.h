#pragma once

// Where and how the end-to-end tests run the command: natively (Linux, or
// Windows, also under Wine), or, from a Linux driver, as a Windows executable
// started under Wine. The choice comes from the environment (see
// e2e_host.cpp), so one test binary serves each build.

#include <filesystem>
#include <functional>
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
    std::filesystem::path collection;          // the binary under test
    std::filesystem::path standIn;             // the stand-in powershell to install
    std::string standInName;                   // "powershell" or "powershell.exe"
    std::string pathSeparator;                 // ":" or ";"
    std::string pathVariable;                  // "$PATH" or "%PATH%", as the not-found message says
    std::string version;                       // the version the binary was built with
    std::vector<std::string> launcher;         // what runs the binary: nothing, a tool, or Wine
    std::string searchPathVariable;            // PATH, or WINEPATH under Wine from Linux
    std::string platform;                      // "posix" or "windows": the command's platform
    bool wineFromLinux = false;                // a Linux driver starts a Windows command under Wine
    std::filesystem::path closeFailsLibrary;   // preloaded to make closing collection.txt fail
    std::filesystem::path interruptedLibrary;  // preloaded to interrupt its first open, truncation and write
    std::filesystem::path flushFailsLibrary;   // preloaded into Wine to make flushing collection.txt fail
    std::filesystem::path allocFailsLibrary;   // preloaded to make every allocation fail once collection.txt is open
    // The command that checks a written collection.txt against the schema,
    // the file's path appended; empty where no validator is at hand.
    std::vector<std::string> documentCheck;
    // Whether memory can be made to run out under the command (an
    // address-space limit, an interposer that fails allocations): not under
    // valgrind or AddressSanitizer, which need more address space than any
    // such limit leaves and bring allocators of their own.
    bool memoryCanRunOut = false;
    // E2E_REGENERATE=1: the scenarios' expect files are rewritten from what
    // the command does (scripts/regenerate-golden.sh).
    bool regenerate = false;

    // A host path as the binary under test sees it.
    std::string nativePath(const std::filesystem::path& path) const;

    // Runs `collection` (a copy of the binary under test) in `work` with `searchPath` as its search path and the
    // extra variables set, under `limits` and with `stdinBytes` on its standard input (the null device when there
    // are none), and collects what it printed and its status.
    Result runCollection(const std::filesystem::path& collection, const std::filesystem::path& work,
                         const std::string& searchPath, const std::vector<std::pair<std::string, std::string>>& env,
                         const Limits& limits = {}, const std::string& stdinBytes = {}) const;
};

// A fault set up on a file before a run, undone when the object goes.
struct FileFault {
    std::string message;  // the system's message for opening the file to write, as the command shows it
    std::string error;    // why the fault could not be set up here: the scenario is skipped
    std::function<void()> undo;

    FileFault() = default;
    FileFault(FileFault&& other) noexcept;
    FileFault& operator=(FileFault&&) = delete;
    ~FileFault();
};

const Host& host();
std::filesystem::path scenarioRoot();
// What a scenario folder without its own expect.calls or uuid.out uses: the
// folder "defaults" beside the scenarios.
std::filesystem::path defaultsRoot();

}  // namespace e2e
