// End-to-end tests: the built collection binary runs in a temporary working
// directory with the stand-in powershell on its search path, once per scenario
// folder. Each folder scripts the queries' answers (see fake_powershell.cpp)
// and may hold:
//
//   setup.install          where the stand-in goes: bin (default), work (the
//                          working directory), beside (the command's own
//                          directory, which is never on the search path),
//                          dir:NAME (a folder of that name), none
//   setup.path             the search path, with @BIN@, @WORK@, @DIR@ and @SEP@
//                          standing for the folders and the separator
//   setup.existing         bytes of a collection.txt that is there before
//   setup.existing-dir     a directory named collection.txt is in the way
//   setup.link             collection.txt is put in place to reach someone
//                          else's file, ../elsewhere/target.txt: symlink-to-file,
//                          symlink-to-missing (target.txt not there),
//                          symlink-to-directory (to ../elsewhere), hard-link
//                          (to target.txt), or fifo; the target must stay as it
//                          was (bytes, size, time), nothing may be created
//                          beside it, and the link must stay a link
//   setup.env              NAME=VALUE lines: more environment for the command
//   setup.stdin            bytes on the command's standard input (a pipe that
//                          then ends; the null device without the file)
//   setup.existing-readonly  setup.existing cannot be opened for writing
//                          (immutable for root, mode 0444 otherwise; the
//                          read-only attribute on Windows)
//   setup.existing-held    another process (the driver) holds setup.existing
//                          open and shares it with nobody (Windows only)
//   setup.fsize-limit      the largest file the command may write, in bytes
//                          (RLIMIT_FSIZE, SIGXFSZ ignored)
//   setup.close-fails      closing collection.txt fails with EIO (an
//                          LD_PRELOAD interposer; POSIX only)
//   setup.interrupted      the first open, truncation and write of
//                          collection.txt fail with EINTR (an LD_PRELOAD
//                          interposer; POSIX only)
//   setup.flush-fails      flushing collection.txt fails: fsync fails with
//                          EIO (an LD_PRELOAD interposer on Wine; Windows
//                          under Wine only)
//   setup.as-limit         the command's address space, in bytes: memory runs
//                          out past it (skipped under valgrind and
//                          AddressSanitizer)
//   setup.alloc-fails-after-open  every allocation fails once collection.txt
//                          is open (an LD_PRELOAD interposer; POSIX only,
//                          skipped under valgrind and AddressSanitizer)
//   only.posix, only.windows  the scenario runs on that platform alone; the
//                          file says why
//   expect.stdout          what the command prints (default: nothing)
//   expect.stdout-prefix   what it prints up to a system message whose
//                          wording differs between Windows and Wine; the
//                          message must follow
//   expect.status          its exit status (default 0)
//   expect.calls           the stand-in's log: which queries ran, in order
//   expect.collection.txt  the file's bytes, @VERSION@ standing for the build's
//                          version; without it the file must be as it was
//
// The command's own standard error must stay empty in every scenario.
//
// An expect.X.posix or expect.X.windows file takes the place of expect.X on
// that platform. A scenario without expect.calls or uuid.out takes the one in
// ../defaults: the usual three queries, and the usual UUID. In expect.stdout, @PATHVAR@ stands for the search path's
// name as the not-found message spells it ($PATH, or %PATH% on Windows), and @OPEN_ERROR@ for the system's message for
// opening collection.txt to write when a setup file above keeps it from being opened.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_host.h"
#include "e2e_os.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::optional<std::string> readIfExists(const fs::path& path) {
    if (!fs::is_regular_file(path)) return std::nullopt;
    return testutil::readFile(path);
}

std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
        text.replace(at, from.size(), to);
    }
    return text;
}

std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s;
}

// A scenario folder's files. expect.X.posix or expect.X.windows takes the
// place of expect.X on that platform; expect.calls and the stand-in's uuid.out
// come from the defaults folder where the scenario has none.
struct ScenarioFiles {
    fs::path dir;

    std::optional<std::string> setup(const std::string& name) const { return readIfExists(dir / name); }
    bool has(const std::string& name) const { return fs::exists(dir / name); }
    std::optional<std::string> expect(const std::string& name) const {
        if (auto specific = setup(name + "." + e2e::host().platform)) return specific;
        if (auto plain = setup(name)) return plain;
        return readIfExists(e2e::defaultsRoot() / name);
    }
    // The scenario's own file that expect(name) reads, or would read once
    // written: the platform's one where there is one.
    fs::path expectPath(const std::string& name) const {
        const fs::path specific = dir / (name + "." + e2e::host().platform);
        return fs::exists(specific) ? specific : dir / name;
    }
};

// Writes `actual` as the scenario's `name` when the expectation read through
// `expected` differs, instead of failing (Host::regenerate; the diff is for a
// person to review); `placeholders` turns actual text back into the
// placeholders the file may hold.
void regenerate(const ScenarioFiles& files, const std::string& name, const std::string& expected, std::string actual,
                const std::vector<std::pair<std::string, std::string>>& placeholders) {
    if (actual == expected) return;
    for (const auto& [text, placeholder] : placeholders) {
        if (!text.empty()) actual = replaceAll(actual, text, placeholder);
    }
    const fs::path path = files.expectPath(name);
    testutil::writeFile(path, actual);
    std::printf("regenerated %s\n", path.string().c_str());
}

// Everything set up for one run of the command. `skip` says why the scenario
// cannot run here, when it cannot.
struct Prepared {
    testutil::TempDir tmp;
    fs::path work = tmp.path() / "work";
    fs::path log = tmp.path() / "calls.log";
    fs::path collection;
    std::string searchPath;
    std::vector<std::pair<std::string, std::string>> env;
    e2e::Limits limits;
    std::optional<std::string> existing;
    std::optional<e2e::FileFault> fault;
    bool existingDir = false;
    std::string link;                               // setup.link's kind
    fs::path elsewhere = tmp.path() / "elsewhere";  // where the link leads
    std::optional<testutil::FileState> target;      // the file there, before the run
    std::string skip;
};

// Copies the command into a folder of its own and the stand-in where the
// scenario puts it; returns that folder for @DIR@.
fs::path installPrograms(const ScenarioFiles& files, Prepared& run) {
    const e2e::Host& host = e2e::host();
    const fs::path bin = run.tmp.path() / "bin";
    const fs::path app = run.tmp.path() / "app";
    fs::create_directories(bin);
    fs::create_directories(run.work);
    fs::create_directories(app);
    run.collection = app / host.collection.filename();
    fs::copy_file(host.collection, run.collection);

    const std::string install = trimmed(files.setup("setup.install").value_or("bin"));
    const fs::path named = run.tmp.path() / (install.starts_with("dir:") ? install.substr(4) : "unused");
    if (install != "none") {
        const fs::path dir = install == "work"             ? run.work
                             : install == "beside"         ? app
                             : install.starts_with("dir:") ? named
                                                           : bin;
        fs::create_directories(dir);
        fs::copy_file(host.standIn, dir / host.standInName);
        fs::permissions(dir / host.standInName, fs::perms::owner_all);
    }
    std::string searchPath = trimmed(files.setup("setup.path").value_or("@BIN@"));
    searchPath = replaceAll(searchPath, "@BIN@", host.nativePath(bin));
    searchPath = replaceAll(searchPath, "@WORK@", host.nativePath(run.work));
    searchPath = replaceAll(searchPath, "@DIR@", host.nativePath(named));
    run.searchPath = replaceAll(searchPath, "@SEP@", host.pathSeparator);
    return named;
}

// Someone else's file, and collection.txt put in place to reach it (setup.link).
void prepareLink(const std::string& kind, const fs::path& out, Prepared& run) {
    run.link = kind;
    const fs::path target = run.elsewhere / "target.txt";
    fs::create_directories(run.elsewhere);
    if (kind != "symlink-to-missing") {
        testutil::writeFile(target, "someone else's file\n");
        run.target = testutil::stateOf(target);
    }
    std::error_code ec;
    if (kind == "symlink-to-file" || kind == "symlink-to-missing") {
        fs::create_symlink(target, out, ec);
    } else if (kind == "symlink-to-directory") {
        fs::create_directory_symlink(run.elsewhere, out, ec);
    } else if (kind == "hard-link") {
        fs::create_hard_link(target, out, ec);
    } else if (kind == "fifo") {
        if (std::string why = e2e::makeFifo(out); !why.empty()) run.skip = "no FIFO here: " + why;
    } else {
        ADD_FAILURE() << "setup.link: unknown kind " << kind;
    }
    if (ec) run.skip = "cannot make a " + kind + " here: " + ec.message();
}

// What is in the working directory before the run: an existing collection.txt,
// perhaps one that cannot be written, or a directory in its place.
void prepareWorkDir(const ScenarioFiles& files, Prepared& run) {
    const e2e::Host& host = e2e::host();
    const fs::path out = run.work / "collection.txt";
    run.existing = files.setup("setup.existing");
    if (run.existing) testutil::writeFile(out, *run.existing);
    if (files.has("setup.existing-readonly")) {
        run.fault.emplace(e2e::makeReadOnly(out));
        // Wine turns the host's refusal into access denied, with its own text.
        if (host.wineFromLinux) run.fault->message = "Access denied.";
    }
    if (files.has("setup.existing-held")) run.fault.emplace(e2e::holdWithoutSharing(out));
    if (run.fault && !run.fault->error.empty()) {
        run.skip = "no way to keep the file from being written here: " + run.fault->error;
    }
    run.existingDir = files.has("setup.existing-dir");
    if (run.existingDir) fs::create_directory(out);
    if (auto link = files.setup("setup.link")) prepareLink(trimmed(*link), out, run);
}

// The command's environment beyond the search path, interposers and limits.
void prepareEnvironment(const ScenarioFiles& files, Prepared& run) {
    const e2e::Host& host = e2e::host();
    run.env = {{"FAKE_POWERSHELL_SCENARIO", host.nativePath(files.dir)},
               {"FAKE_POWERSHELL_DEFAULTS", host.nativePath(e2e::defaultsRoot())},
               {"FAKE_POWERSHELL_LOG", host.nativePath(run.log)}};
    std::istringstream extra(files.setup("setup.env").value_or(""));
    for (std::string line; std::getline(extra, line);) {
        if (const std::size_t eq = line.find('='); eq != std::string::npos) {
            run.env.emplace_back(line.substr(0, eq), line.substr(eq + 1));
        }
    }
    if (files.has("setup.flush-fails")) {
        if (host.flushFailsLibrary.empty() && run.skip.empty()) run.skip = "no interposer to make a flush fail here";
        run.env.emplace_back("LD_PRELOAD", host.flushFailsLibrary.string());
    }
    // An interposer into the command itself; AddressSanitizer wants its
    // runtime first among the preloads, so it is told not to mind.
    const auto preloadIntoCommand = [&](const fs::path& library) {
        run.env.emplace_back("LD_PRELOAD", library.string());
        const char* asan = std::getenv("ASAN_OPTIONS");
        run.env.emplace_back("ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0");
    };
    if (files.has("setup.close-fails")) preloadIntoCommand(host.closeFailsLibrary);
    if (files.has("setup.interrupted")) preloadIntoCommand(host.interruptedLibrary);
    run.limits.fileSize = std::stoll(files.setup("setup.fsize-limit").value_or("-1"));
    run.limits.addressSpace = std::stoll(files.setup("setup.as-limit").value_or("-1"));
    if (files.has("setup.alloc-fails-after-open")) {
        run.env.emplace_back("LD_PRELOAD", host.allocFailsLibrary.string());
    }
    const bool memoryFault = run.limits.addressSpace >= 0 || files.has("setup.alloc-fails-after-open");
    if (memoryFault && !host.memoryCanRunOut && run.skip.empty()) {
        run.skip = "valgrind and AddressSanitizer bring allocators and address-space needs of their own";
    }
}

// Checks a written collection.txt against the published schema, with a
// validator of its own.
void checkAgainstSchema(const fs::path& out, const fs::path& tmp) {
    e2e::Launch check;
    check.argv = e2e::host().documentCheck;
    check.argv.push_back(out.string());
    check.environment = e2e::currentEnvironment();
    check.workDir = tmp;
    check.stderrFile = tmp / "check.stderr";
    const e2e::Result checked = e2e::runProcess(check);
    EXPECT_EQ(checked.status, 0) << "collection.txt against the schema: " << checked.stdoutBytes
                                 << testutil::readFile(check.stderrFile);
}

// After a run refused collection.txt as a link: what it reached is as it was,
// nothing was created beside it, and the link is still there.
void checkLinkUntouched(const Prepared& run) {
    const fs::path out = run.work / "collection.txt";
    const fs::path target = run.elsewhere / "target.txt";
    if (run.target) {
        EXPECT_EQ(testutil::stateOf(target), *run.target) << "the link's target was changed";
    }
    const auto entries = std::distance(fs::directory_iterator(run.elsewhere), fs::directory_iterator());
    EXPECT_EQ(entries, run.target ? 1 : 0) << "a file was created where the link leads";
    const fs::file_status status = fs::symlink_status(out);
    if (run.link.starts_with("symlink")) {
        EXPECT_TRUE(fs::is_symlink(status)) << "the symbolic link was replaced";
    } else if (run.link == "hard-link") {
        EXPECT_TRUE(fs::is_regular_file(status) && fs::equivalent(out, target)) << "the hard link was replaced";
    } else {
        EXPECT_EQ(status.type(), fs::file_type::fifo) << "the FIFO was replaced";
    }
}

std::string expectedStdout(const ScenarioFiles& files, const std::string& openError) {
    const std::string want =
        replaceAll(files.expect("expect.stdout").value_or(""), "@PATHVAR@", e2e::host().pathVariable);
    return replaceAll(want, "@OPEN_ERROR@", openError);
}

void checkOutcome(const ScenarioFiles& files, const Prepared& run, const e2e::Result& result,
                  const std::string& openError) {
    const e2e::Host& host = e2e::host();
    const fs::path out = run.work / "collection.txt";
    if (host.regenerate) {
        if (!files.expect("expect.stdout-prefix")) {
            regenerate(files, "expect.stdout", expectedStdout(files, openError), result.stdoutBytes,
                       {{openError, "@OPEN_ERROR@"}, {host.pathVariable, "@PATHVAR@"}});
        }
        regenerate(files, "expect.status", trimmed(files.expect("expect.status").value_or("0")),
                   std::to_string(result.status), {});
        if (auto calls = files.expect("expect.calls")) {
            regenerate(files, "expect.calls", *calls, readIfExists(run.log).value_or(""), {});
        }
        if (auto want = files.expect("expect.collection.txt")) {
            regenerate(files, "expect.collection.txt", replaceAll(*want, "@VERSION@", host.version),
                       readIfExists(out).value_or(""), {{host.version, "@VERSION@"}});
        }
    }
    // What follows reads the expect files again: after regenerating, it
    // checks what no file could say (a file written where none should be).
    const std::string wantStdout = expectedStdout(files, openError);
    if (auto prefix = files.expect("expect.stdout-prefix")) {
        EXPECT_TRUE(result.stdoutBytes.starts_with(*prefix) && result.stdoutBytes.size() > prefix->size())
            << "stdout: " << result.stdoutBytes;
    } else {
        EXPECT_EQ(result.stdoutBytes, wantStdout);
    }
    EXPECT_EQ(result.status, std::stoi(files.expect("expect.status").value_or("0")));
    // The queries write to their standard error; none of it may show.
    EXPECT_EQ(result.stderrBytes, "");
    if (auto calls = files.expect("expect.calls")) {
        EXPECT_EQ(readIfExists(run.log).value_or(""), *calls);
    }

    if (auto want = files.expect("expect.collection.txt")) {
        EXPECT_EQ(readIfExists(out).value_or("<no file>"), replaceAll(*want, "@VERSION@", host.version));
        if (result.status == 0 && !host.documentCheck.empty()) checkAgainstSchema(out, run.tmp.path());
    } else if (!run.link.empty()) {
        checkLinkUntouched(run);
    } else if (run.existingDir) {
        EXPECT_TRUE(fs::is_directory(out));
    } else if (run.existing) {
        EXPECT_EQ(readIfExists(out).value_or("<no file>"), *run.existing) << "the existing file was changed";
    } else {
        EXPECT_FALSE(fs::exists(out)) << "a file was written";
    }
}

void runScenario(const fs::path& scenario) {
    const e2e::Host& host = e2e::host();
    const ScenarioFiles files{scenario};
    for (const char* other : {"posix", "windows"}) {
        if (other == host.platform) continue;
        if (auto why = files.setup("only." + std::string(other))) {
            GTEST_SKIP() << "this scenario runs on " << other << " only: " << trimmed(*why);
        }
    }

    Prepared run;
    installPrograms(files, run);
    prepareWorkDir(files, run);
    prepareEnvironment(files, run);
    if (!run.skip.empty()) GTEST_SKIP() << run.skip;

    const auto once = [&] {
        return host.runCollection(run.collection, run.work, run.searchPath, run.env, run.limits,
                                  files.setup("setup.stdin").value_or(""));
    };
    e2e::Result result = once();
    // Started under Wine from Linux, a run has been seen to end at once with
    // nothing printed and no query made: it never reached collection.exe,
    // which always says why it fails. Such a run is reported and made once
    // more; a run that reached the program is never made again.
    if (host.wineFromLinux && result.status != 0 && result.stdoutBytes.empty() && !fs::exists(run.log)) {
        std::fprintf(stderr, "e2e: Wine ended with status %d before collection.exe ran; running it once more\n",
                     result.status);
        result = once();
    }
    // The file is let go before it is read back.
    const std::string openError = run.fault ? run.fault->message : "";
    run.fault.reset();

    checkOutcome(files, run, result, openError);
    if (::testing::Test::HasFailure()) {
        ADD_FAILURE() << "stand-in log:\n"
                      << readIfExists(run.log).value_or("<none>") << "\nstderr:\n"
                      << result.stderrBytes.substr(0, 4000);
    }
}

std::vector<std::string> scenarioNames() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(e2e::scenarioRoot())) {
        if (entry.is_directory()) names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class Scenario : public ::testing::TestWithParam<std::string> {};

TEST_P(Scenario, Run) { runScenario(e2e::scenarioRoot() / GetParam()); }

INSTANTIATE_TEST_SUITE_P(E2E, Scenario, ::testing::ValuesIn(scenarioNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// A generated host: `count` PCI adapters and, when `extraName` is given, one
// more adapter by that name that is neither PCI nor physical (it shows only in
// all_interfaces). Writes the scenario files and returns the document it must
// produce, with the build's version in it.
std::string writeLargeHost(const fs::path& scenario, int count, const std::optional<std::string>& extraName = {}) {
    std::string query = "[";
    std::string nics;
    std::string pci;
    std::string macs;
    const auto record = [](int i, const std::string& name, const std::string& description, const std::string& id,
                           const std::string& mac) {
        return std::string(i ? ",\n" : "\n") + "        {\n            \"Name\": \"" + name +
               "\",\n            \"InterfaceDescription\": \"" + description + "\",\n            \"PnPDeviceID\": \"" +
               id + "\",\n            \"MacAddress\": \"" + mac + "\"\n        }";
    };
    for (int i = 0; i < count; ++i) {
        char mac[18];
        std::snprintf(mac, sizeof mac, "02-00-00-%02X-%02X-%02X", (i >> 16) & 0xFF, (i >> 8) & 0xFF, i & 0xFF);
        std::string canonical(mac);
        std::transform(canonical.begin(), canonical.end(), canonical.begin(),
                       [](char c) { return c == '-' ? ':' : static_cast<char>(std::tolower(c)); });
        const std::string name = "eth" + std::to_string(i);
        const std::string idOut = "PCI\\\\VEN_8086\\u0026DEV_" + std::to_string(i);
        query += std::string(i ? "," : "") + "{\"Name\":\"" + name +
                 "\",\"InterfaceDescription\":\"NIC\",\"MacAddress\":\"" + mac +
                 "\",\"PnPDeviceID\":\"PCI\\\\VEN_8086\\u0026DEV_" + std::to_string(i) + "\"}";
        nics += record(i, name, "NIC", idOut, mac);
        pci += record(i, name, "NIC", idOut, canonical);
        macs += std::string(i ? ",\n" : "\n") + "            \"" + canonical + "\"";
    }
    if (extraName) {
        query += std::string(count ? "," : "") + "{\"Name\":\"" + *extraName +
                 "\",\"InterfaceDescription\":\"Software Loopback Interface 1\",\"MacAddress\":\"\","
                 "\"PnPDeviceID\":\"ROOT\\\\LOOP\"}";
        nics += record(count, *extraName, "Software Loopback Interface 1", "ROOT\\\\LOOP", "");
    }
    query += "]";
    testutil::writeFile(scenario / "adapters.out", query);
    testutil::writeFile(scenario / "uuid.out", "1A2B3C4D-5E6F-4A1B-8C2D-3E4F5A6B7C8D\r\n");
    testutil::writeFile(scenario / "expect.calls", "adapters 1\nuuid\nadapters 2\n");
    return "{\n    \"pci_only_interfaces\": [" + pci + "\n    ],\n    \"all_interfaces\": [" + nics +
           "\n    ],\n    \"hostinfo_value\": {\n        \"mac_addresses\": [" + macs +
           "\n        ],\n        \"uuid\": \"1a2b3c4d-5e6f-4a1b-8c2d-3e4f5a6b7c8d\"\n    },\n"
           "    \"version\": \"" +
           e2e::host().version + "\"\n}";
}

// The command writes the document through a buffer of this size.
constexpr std::size_t kWriteBuffer = 64 * 1024;

// A host with 20,000 adapters: every one is listed, PCI-filtered and counted
// in the MAC list.
TEST(E2ELarge, TwentyThousandAdapters) {
    testutil::TempDir scenario;
    testutil::writeFile(scenario.path() / "expect.collection.txt", writeLargeHost(scenario.path(), 20000));
    runScenario(scenario.path());
}

// A document of exactly two buffers: nothing lost or added at the boundary.
TEST(E2ELarge, DocumentEndsOnABufferBoundary) {
    testutil::TempDir scenario;
    const std::size_t size = writeLargeHost(scenario.path(), 200, "").size();
    ASSERT_LT(size, 2 * kWriteBuffer);
    const std::string document = writeLargeHost(scenario.path(), 200, std::string(2 * kWriteBuffer - size, 'x'));
    ASSERT_EQ(document.size(), 2 * kWriteBuffer);
    testutil::writeFile(scenario.path() / "expect.collection.txt", document);
    runScenario(scenario.path());
}

// The disk fills up in the middle of a document several buffers long: the
// file keeps what was written, and the run fails with the system's message.
TEST(E2ELarge, WriteFailsHalfWay) {
    if (e2e::host().platform != "posix") GTEST_SKIP() << "the file size limit is set through POSIX";
    testutil::TempDir scenario;
    const std::string document = writeLargeHost(scenario.path(), 2000);
    const std::size_t limit = 3 * kWriteBuffer + 1000;
    ASSERT_GT(document.size(), 2 * limit);
    testutil::writeFile(scenario.path() / "setup.fsize-limit", std::to_string(limit));
    testutil::writeFile(scenario.path() / "expect.collection.txt", document.substr(0, limit));
    testutil::writeFile(scenario.path() / "expect.stdout",
                        "failed to write output: write collection.txt: file too large");
    testutil::writeFile(scenario.path() / "expect.status", "1");
    runScenario(scenario.path());
}

}  // namespace
