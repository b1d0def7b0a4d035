// A stand-in for the Windows PowerShell host in end-to-end tests. It answers
// the two queries from a scenario folder:
//
//   adapters.out / adapters.status       every adapter query
//   adapters<N>.out / adapters<N>.status the Nth adapter query, when present
//   uuid.out / uuid.status               the UUID query
//   <query>.padding                      how many blanks to print after the
//                                        output (blanks end JSON harmlessly)
//   stderr.bytes                         how many bytes of noise to write to
//                                        standard error (default 64)
//   linger.ms                            close standard output after writing,
//                                        then stay alive this long
//   <query>.sleep.ms                     wait this long before answering, then
//                                        log "woke <query>"
//   <query>.utf8-console                 set the console's code pages to
//                                        65001 first (Windows)
//
// A <query>.out missing from the scenario is read from the folder that
// FAKE_POWERSHELL_DEFAULTS names, when it is set.
//
// A status file holds a decimal exit status (0 when missing) or "abort".
// Every call is appended to the log as one line: "adapters N" or "uuid". The
// stand-in refuses, with a line in the log and exit status 90 to 93, any
// argument list that is not exactly one of the queries, any byte on standard
// input or a standard input it cannot read, and a missing scenario.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "expected_queries.h"
#include "standin_os.h"

namespace {

std::string logPath;

std::optional<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void log(const std::string& line) {
    std::ofstream out(logPath, std::ios::binary | std::ios::app);
    out << line << '\n';
}

[[noreturn]] void refuse(int status, const std::string& why) {
    log("refused: " + why);
    std::fprintf(stderr, "fake powershell: %s\n", why.c_str());
    std::exit(status);
}

// A setting: from the environment, or else from fake_powershell.env beside
// the stand-in (NAME=value lines), for a caller that runs it with an
// environment of its own making (collection-task does).
std::optional<std::string> setting(const char* name) {
    if (const char* v = std::getenv(name)) return v;
    std::ifstream in(standinFolder() + "/fake_powershell.env", std::ios::binary);
    const std::string prefix = std::string(name) + "=";
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
    }
    return std::nullopt;
}

std::string env(const char* name) {
    const auto v = setting(name);
    if (!v) {
        std::fprintf(stderr, "fake powershell: %s is not set\n", name);
        std::exit(93);
    }
    return *v;
}

int countAdapterCalls() {
    std::ifstream in(logPath, std::ios::binary);
    int n = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("adapters", 0) == 0) ++n;
    }
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    logPath = env("FAKE_POWERSHELL_LOG");
    const std::string scenario = env("FAKE_POWERSHELL_SCENARIO") + "/";

    const std::vector<std::string> args(argv + 1, argv + argc);
    std::string kind;
    std::string base;
    if (args == expected::kAdapterQuery) {
        const std::string n = std::to_string(countAdapterCalls() + 1);
        kind = "adapters " + n;
        base = "adapters" + n;
        if (!readFile(scenario + base + ".out")) base = "adapters";
    } else if (args == expected::kUuidQuery) {
        kind = "uuid";
        base = "uuid";
    } else {
        std::string joined;
        for (const std::string& a : args) joined += "[" + a + "]";
        refuse(91, "unexpected arguments " + joined);
    }
    // Standard input must be there and empty: a handle the child did not get
    // (one not made inheritable) reads as an error, not as the end.
    if (std::fgetc(stdin) != EOF) refuse(92, "standard input is not empty");
    if (std::ferror(stdin)) refuse(92, "standard input cannot be read");
    log(kind);
    // The environment it was given, sorted, one entry a line.
    if (const auto path = setting("FAKE_POWERSHELL_ENVIRONMENT")) {
        std::vector<std::string> entries = environmentEntries();
        std::sort(entries.begin(), entries.end());
        std::ofstream dump(*path, std::ios::binary | std::ios::trunc);
        for (const std::string& e : entries) dump << e << '\n';
    }

    std::optional<std::string> out = readFile(scenario + base + ".out");
    if (const auto defaults = setting("FAKE_POWERSHELL_DEFAULTS"); !out && defaults) {
        out = readFile(*defaults + "/" + base + ".out");
    }
    if (!out) refuse(93, "no " + base + ".out in " + scenario);
    const std::string status = readFile(scenario + base + ".status").value_or("0");

    const long noise = std::strtol(readFile(scenario + "stderr.bytes").value_or("64").c_str(), nullptr, 10);
    const std::string chunk(4096, '!');
    for (long left = noise; left > 0; left -= static_cast<long>(chunk.size())) {
        std::fwrite(chunk.data(), 1, static_cast<std::size_t>(std::min<long>(left, 4096)), stderr);
    }

    if (readFile(scenario + base + ".utf8-console")) setConsoleCodePagesToUtf8();
    if (auto sleep = readFile(scenario + base + ".sleep.ms")) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::strtol(sleep->c_str(), nullptr, 10)));
        log("woke " + kind);
    }

    setBinaryStdout();
    std::fwrite(out->data(), 1, out->size(), stdout);
    const long long padding = std::strtoll(readFile(scenario + base + ".padding").value_or("0").c_str(), nullptr, 10);
    const std::string blanks(1 << 20, ' ');
    for (long long left = padding; left > 0; left -= static_cast<long long>(blanks.size())) {
        std::fwrite(blanks.data(), 1, static_cast<std::size_t>(std::min<long long>(left, 1 << 20)), stdout);
    }
    std::fflush(stdout);
    if (auto linger = readFile(scenario + "linger.ms")) {
        std::fclose(stdout);
        std::this_thread::sleep_for(std::chrono::milliseconds(std::strtol(linger->c_str(), nullptr, 10)));
    }
    if (status.rfind("abort", 0) == 0) std::abort();
    return static_cast<int>(std::strtoul(status.c_str(), nullptr, 10));
}
