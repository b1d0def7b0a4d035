// The Windows runner where Wine never fails a call or sends an event: the
// system calls below are replaced at link time (GNU ld's --wrap of their
// import pointers, see tests/CMakeLists.txt), so a test decides what they
// return while the product's code stays as it is. Each fake calls the real
// function unless a test asks otherwise. The queries are answered by the
// stand-in powershell (its path in E2E_STANDIN).
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "hostinfo/queries.h"
#include "link_time_doubles.h"
#include "platform/process.h"
#include "platform/startup.h"
#include "platform/system_message.h"
#include "temp_dir.h"

namespace {

// What the fakes do and what they saw.
struct Fakes {
    DWORD assignError = 0;          // AssignProcessToJobObject fails with it
    DWORD setInformationError = 0;  // SetInformationJobObject fails with it
    DWORD terminateProcessError = 0;
    bool englishMessagesMissing = false;        // FormatMessageW has no US English
    std::atomic<int> jobsAssigned{0};           // successful AssignProcessToJobObject calls
    std::atomic<int> killOnCloseJobs{0};        // jobs given JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE
    std::atomic<int> terminateProcessCalls{0};  // TerminateProcess calls, failed or not
    std::atomic<DWORD> dllDirectories{0};       // the flags SetDefaultDllDirectories was given
    std::atomic<UINT> outputCodePage{437};
    std::atomic<UINT> inputCodePage{437};
    std::atomic<PHANDLER_ROUTINE> handler{nullptr};
    std::atomic<DWORD> creationFlags{0};  // what the last CreateProcessW was given
    // The process has no console (GetConsoleOutputCP and GetConsoleCP give 0).
    // The runner looks for one once per process, so this takes a run of its
    // own: RUNNER_TEST_NO_CONSOLE=1.
    const bool noConsole = std::getenv("RUNNER_TEST_NO_CONSOLE") != nullptr;
    HANDLE keptChild = nullptr;  // a duplicate of the child TerminateProcess failed on

    std::mutex lock;
    std::vector<std::string> calls;  // the console control handler's steps, in order
    void record(std::string call) {
        const std::lock_guard<std::mutex> hold(lock);
        calls.push_back(std::move(call));
    }
    // The steps recorded since the last call, which are then forgotten.
    std::vector<std::string> takeCalls() {
        const std::lock_guard<std::mutex> hold(lock);
        return std::exchange(calls, {});
    }
};
Fakes fakes;

// A system message comes in the host's default language when US English is
// missing.
TEST(WindowsSystemMessage, FallsBackToTheDefaultLanguage) {
    const std::string english = platform::SystemMessage(ERROR_ACCESS_DENIED);
    fakes.englishMessagesMissing = true;
    const std::string fallback = platform::SystemMessage(ERROR_ACCESS_DENIED);
    fakes.englishMessagesMissing = false;
    EXPECT_NE(english, "error 5");
    EXPECT_EQ(fallback, english) << "Wine's default language is English too";
}

// Libraries loaded by name come from System32 only.
TEST(WindowsStartup, LoadsLibrariesFromSystem32Only) {
    platform::LoadLibrariesFromSystemOnly();
    EXPECT_EQ(fakes.dllDirectories, static_cast<DWORD>(LOAD_LIBRARY_SEARCH_SYSTEM32));
}

}  // namespace

extern "C" {
extern decltype(&AssignProcessToJobObject) REAL(AssignProcessToJobObject);
extern decltype(&SetInformationJobObject) REAL(SetInformationJobObject);
extern decltype(&TerminateProcess) REAL(TerminateProcess);
extern decltype(&TerminateJobObject) REAL(TerminateJobObject);
extern decltype(&SetConsoleCtrlHandler) REAL(SetConsoleCtrlHandler);
extern decltype(&FormatMessageW) REAL(FormatMessageW);
extern decltype(&SetDefaultDllDirectories) REAL(SetDefaultDllDirectories);
extern decltype(&CreateProcessW) REAL(CreateProcessW);
}

namespace {

BOOL WINAPI fakeAssign(HANDLE job, HANDLE process) {
    if (fakes.assignError == 0) {
        const BOOL ok = REAL(AssignProcessToJobObject)(job, process);
        if (ok) ++fakes.jobsAssigned;
        return ok;
    }
    SetLastError(fakes.assignError);
    return FALSE;
}

BOOL WINAPI fakeSetInformation(HANDLE job, JOBOBJECTINFOCLASS kind, LPVOID info, DWORD size) {
    if (fakes.setInformationError == 0) {
        if (kind == JobObjectExtendedLimitInformation && size == sizeof(JOBOBJECT_EXTENDED_LIMIT_INFORMATION) &&
            (static_cast<const JOBOBJECT_EXTENDED_LIMIT_INFORMATION*>(info)->BasicLimitInformation.LimitFlags &
             JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE) != 0) {
            ++fakes.killOnCloseJobs;
        }
        return REAL(SetInformationJobObject)(job, kind, info, size);
    }
    SetLastError(fakes.setInformationError);
    return FALSE;
}

BOOL WINAPI fakeTerminateProcess(HANDLE process, UINT code) {
    ++fakes.terminateProcessCalls;
    if (fakes.terminateProcessError == 0) return REAL(TerminateProcess)(process, code);
    DuplicateHandle(GetCurrentProcess(), process, GetCurrentProcess(), &fakes.keptChild, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    SetLastError(fakes.terminateProcessError);
    return FALSE;
}

BOOL WINAPI fakeTerminateJob(HANDLE job, UINT code) {
    fakes.record("end query");
    return REAL(TerminateJobObject)(job, code);
}

DWORD WINAPI fakeFormatMessage(DWORD flags, LPCVOID source, DWORD id, DWORD language, LPWSTR buffer, DWORD size,
                               va_list* args) {
    if (fakes.englishMessagesMissing && language == MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)) {
        SetLastError(ERROR_RESOURCE_LANG_NOT_FOUND);
        return 0;
    }
    return REAL(FormatMessageW)(flags, source, id, language, buffer, size, args);
}

BOOL WINAPI fakeSetDllDirectories(DWORD flags) {
    fakes.dllDirectories = flags;
    return REAL(SetDefaultDllDirectories)(flags);
}

BOOL WINAPI fakeCreateProcess(LPCWSTR path, LPWSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                              LPSECURITY_ATTRIBUTES threadAttributes, BOOL inherit, DWORD flags, LPVOID environment,
                              LPCWSTR directory, LPSTARTUPINFOW startup, LPPROCESS_INFORMATION info) {
    fakes.creationFlags = flags;
    return REAL(CreateProcessW)(path, commandLine, processAttributes, threadAttributes, inherit, flags, environment,
                                directory, startup, info);
}

BOOL WINAPI fakeSetHandler(PHANDLER_ROUTINE handler, BOOL add) {
    if (add) fakes.handler = handler;
    return REAL(SetConsoleCtrlHandler)(handler, add);
}

// A console in code page 437 that the tests can change, so that the runner
// records code pages and installs its handler as it would in a console; or
// none at all.
UINT WINAPI fakeGetOutputCP() { return fakes.noConsole ? 0 : fakes.outputCodePage.load(); }
UINT WINAPI fakeGetInputCP() { return fakes.noConsole ? 0 : fakes.inputCodePage.load(); }
BOOL WINAPI fakeSetOutputCP(UINT page) {
    fakes.record("output code page " + std::to_string(page));
    fakes.outputCodePage = page;
    return TRUE;
}
BOOL WINAPI fakeSetInputCP(UINT page) {
    fakes.record("input code page " + std::to_string(page));
    fakes.inputCodePage = page;
    return TRUE;
}

}  // namespace

extern "C" {
decltype(&AssignProcessToJobObject) WRAP(AssignProcessToJobObject) = fakeAssign;
decltype(&SetInformationJobObject) WRAP(SetInformationJobObject) = fakeSetInformation;
decltype(&TerminateProcess) WRAP(TerminateProcess) = fakeTerminateProcess;
decltype(&TerminateJobObject) WRAP(TerminateJobObject) = fakeTerminateJob;
decltype(&SetConsoleCtrlHandler) WRAP(SetConsoleCtrlHandler) = fakeSetHandler;
decltype(&FormatMessageW) WRAP(FormatMessageW) = fakeFormatMessage;
decltype(&SetDefaultDllDirectories) WRAP(SetDefaultDllDirectories) = fakeSetDllDirectories;
decltype(&CreateProcessW) WRAP(CreateProcessW) = fakeCreateProcess;
decltype(&GetConsoleOutputCP) WRAP(GetConsoleOutputCP) = fakeGetOutputCP;
decltype(&GetConsoleCP) WRAP(GetConsoleCP) = fakeGetInputCP;
decltype(&SetConsoleOutputCP) WRAP(SetConsoleOutputCP) = fakeSetOutputCP;
decltype(&SetConsoleCP) WRAP(SetConsoleCP) = fakeSetInputCP;
}

namespace {

namespace fs = std::filesystem;

// A folder with the stand-in as powershell.exe, first on PATH, answering
// from a scenario of the test's own.
class WindowsRunner : public ::testing::Test {
protected:
    void SetUp() override {
        const char* standIn = std::getenv("E2E_STANDIN");
        if (standIn == nullptr) GTEST_SKIP() << "E2E_STANDIN names no stand-in powershell";
        fs::create_directories(bin());
        fs::create_directories(scenario());
        fs::copy_file(standIn, bin() / "powershell.exe");
        testutil::writeFile(scenario() / "adapters.out", "[]");
        SetEnvironmentVariableW(L"PATH", bin().wstring().c_str());
        SetEnvironmentVariableW(L"FAKE_POWERSHELL_SCENARIO", scenario().wstring().c_str());
        SetEnvironmentVariableW(L"FAKE_POWERSHELL_LOG", log().wstring().c_str());
        fakes.assignError = 0;
        fakes.setInformationError = 0;
        fakes.terminateProcessError = 0;
        fakes.jobsAssigned = 0;
        fakes.killOnCloseJobs = 0;
        fakes.terminateProcessCalls = 0;
    }

    fs::path bin() const { return tmp_.path() / "bin"; }
    fs::path scenario() const { return tmp_.path() / "scenario"; }
    fs::path log() const { return tmp_.path() / "calls.log"; }
    std::string standInPath() const { return (bin() / "powershell.exe").string(); }

    static std::expected<platform::ProgramOutput, base::Error> runAdapterQuery() {
        return platform::RunProgram(hostinfo::kPowerShell, hostinfo::adapterQueryArgs());
    }

    std::string queriesRun() const { return fs::exists(log()) ? testutil::readFile(log()) : ""; }

    // Waits up to 10 seconds for the stand-in to log a query.
    void waitForAQuery() const {
        for (int i = 0; i < 200 && queriesRun().empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

private:
    testutil::TempDir tmp_;
};

// Each query gets a job of its own that ends it when the job's last handle
// closes.
TEST_F(WindowsRunner, RunsTheQueryInItsJob) {
    auto out = runAdapterQuery();
    ASSERT_TRUE(out.has_value()) << out.error().text;
    EXPECT_EQ(out->view(), "[]");
    EXPECT_EQ(queriesRun(), "adapters 1\n");
    EXPECT_EQ(fakes.jobsAssigned, 1);
    EXPECT_EQ(fakes.killOnCloseJobs, 1);
}

// A query starts suspended, so that it is in its job before it can start
// anything itself, and shares our console.
TEST_F(WindowsRunner, StartsTheQuerySuspendedInOurConsole) {
    if (fakes.noConsole) GTEST_SKIP() << "a run without a console";
    auto out = runAdapterQuery();
    ASSERT_TRUE(out.has_value()) << out.error().text;
    EXPECT_EQ(fakes.creationFlags & (CREATE_SUSPENDED | CREATE_NO_WINDOW), static_cast<DWORD>(CREATE_SUSPENDED));
}

// Without a console of ours, Windows would open a visible console window for
// every query: each gets a hidden console instead, and no control handler is
// installed.
TEST_F(WindowsRunner, WithoutConsoleStartsTheQueryInAHiddenOne) {
    if (!fakes.noConsole) GTEST_SKIP() << "needs a run of its own with RUNNER_TEST_NO_CONSOLE=1";
    auto out = runAdapterQuery();
    ASSERT_TRUE(out.has_value()) << out.error().text;
    EXPECT_EQ(out->view(), "[]");
    EXPECT_EQ(fakes.creationFlags & (CREATE_SUSPENDED | CREATE_NO_WINDOW),
              static_cast<DWORD>(CREATE_SUSPENDED | CREATE_NO_WINDOW));
    EXPECT_EQ(fakes.handler, nullptr);
}

// Only the three standard handles go to the query: a pipe of ours that is
// inheritable reports its end as soon as we close our write end, while the
// query still sleeps.
TEST_F(WindowsRunner, QueryHoldsNoneOfOurInheritableHandles) {
    testutil::writeFile(scenario() / "adapters.sleep.ms", "3000");
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, &sa, 0));
    auto pending = std::async(std::launch::async, runAdapterQuery);
    waitForAQuery();
    CloseHandle(writeEnd);
    char byte = 0;
    DWORD n = 0;
    const bool read = ReadFile(readEnd, &byte, 1, &n, nullptr) != FALSE;
    const DWORD readError = GetLastError();
    const bool queryAsleep = queriesRun() == "adapters 1\n";  // it logs "woke adapters" when it wakes
    CloseHandle(readEnd);
    auto out = pending.get();
    ASSERT_TRUE(out.has_value()) << out.error().text;
    EXPECT_FALSE(read);
    EXPECT_EQ(readError, static_cast<DWORD>(ERROR_BROKEN_PIPE));
    EXPECT_TRUE(queryAsleep) << "the pipe ended only with the query: it held our write end";
}

// The output is complete when the pipe ends, but the status is read only
// once the query has exited: one that stays a while after closing its
// output is not "exit status 259" (STILL_ACTIVE).
TEST_F(WindowsRunner, WaitsForAQueryThatLingersAfterItsOutput) {
    testutil::writeFile(scenario() / "linger.ms", "2000");
    auto out = runAdapterQuery();
    ASSERT_TRUE(out.has_value()) << out.error().text;
    EXPECT_EQ(out->view(), "[]");
}

// A folder named powershell.exe is not the program: the search goes on to
// the next PATH entry.
TEST_F(WindowsRunner, FolderNamedLikeTheProgramIsPassedOver) {
    const fs::path decoy = bin().parent_path() / "decoy";
    fs::create_directories(decoy / "powershell.exe");
    SetEnvironmentVariableW(L"PATH", (decoy.wstring() + L";" + bin().wstring()).c_str());
    auto out = runAdapterQuery();
    ASSERT_TRUE(out.has_value()) << out.error().text;
    EXPECT_EQ(queriesRun(), "adapters 1\n");
}

// Only a refusal to nest jobs (access denied) lets a query run without its
// job; any other failure ends it before it has run.
TEST_F(WindowsRunner, JobAssignmentFailures) {
    for (const DWORD error : {ERROR_INVALID_PARAMETER, ERROR_INVALID_HANDLE, ERROR_NOT_ENOUGH_QUOTA}) {
        SCOPED_TRACE(error);
        fakes.assignError = error;
        fakes.terminateProcessCalls = 0;
        auto refused = runAdapterQuery();
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error().text, "fork/exec " + standInPath() + ": " + platform::SystemMessage(error));
        EXPECT_EQ(queriesRun(), "") << "the query ran";
        EXPECT_EQ(fakes.terminateProcessCalls, 1) << "the suspended child must be ended";
    }

    fakes.assignError = ERROR_ACCESS_DENIED;
    fakes.terminateProcessCalls = 0;
    auto unnested = runAdapterQuery();
    ASSERT_TRUE(unnested.has_value()) << unnested.error().text;
    EXPECT_EQ(queriesRun(), "adapters 1\n");
    EXPECT_EQ(fakes.terminateProcessCalls, 0);
}

// A job that cannot be made kill-on-close would not end the query with the
// command: the start fails.
TEST_F(WindowsRunner, JobWithoutKillOnCloseFailsTheStart) {
    fakes.setInformationError = ERROR_ACCESS_DENIED;
    auto out = runAdapterQuery();
    ASSERT_FALSE(out.has_value());
    EXPECT_EQ(out.error().text, "fork/exec " + standInPath() + ": " + platform::SystemMessage(ERROR_ACCESS_DENIED));
    EXPECT_EQ(queriesRun(), "");
}

// A suspended child that cannot be ended is not waited for.
TEST_F(WindowsRunner, UnendableChildDoesNotHang) {
    fakes.assignError = ERROR_INVALID_PARAMETER;
    fakes.terminateProcessError = ERROR_ACCESS_DENIED;
    auto pending = std::async(std::launch::async, runAdapterQuery);
    const bool returned = pending.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    fakes.terminateProcessError = 0;
    if (fakes.keptChild != nullptr) {
        REAL(TerminateProcess)(fakes.keptChild, 1);
        CloseHandle(std::exchange(fakes.keptChild, nullptr));
    }
    ASSERT_TRUE(returned) << "the start waited for a child it could not end";
    auto out = pending.get();
    ASSERT_FALSE(out.has_value());
    EXPECT_EQ(out.error().text, "fork/exec " + standInPath() + ": " + platform::SystemMessage(ERROR_INVALID_PARAMETER));
}

// Ctrl+C, Ctrl+Break and the console closing while a query runs: the handler
// ends the query first, then puts the code pages back, and lets the default
// handling go on. The run then reports nothing about the ended query.
TEST_F(WindowsRunner, ConsoleControlEndsTheQueryThenRestores) {
    testutil::writeFile(scenario() / "adapters.sleep.ms", "30000");
    for (const DWORD event : {CTRL_C_EVENT, CTRL_BREAK_EVENT, CTRL_CLOSE_EVENT}) {
        SCOPED_TRACE("event " + std::to_string(event));
        fs::remove(log());
        auto pending = std::async(std::launch::async, runAdapterQuery);
        waitForAQuery();
        ASSERT_EQ(queriesRun(), "adapters 1\n") << "the query never started";
        PHANDLER_ROUTINE handler = fakes.handler;
        ASSERT_NE(handler, nullptr) << "no console control handler installed";

        fakes.outputCodePage = 65001;  // what Windows PowerShell does
        fakes.takeCalls();
        EXPECT_FALSE(handler(event)) << "the default handling must go on";
        EXPECT_EQ(fakes.takeCalls(), (std::vector<std::string>{"end query", "output code page 437"}));
        EXPECT_EQ(pending.wait_for(std::chrono::seconds(9)), std::future_status::timeout)
            << "the ended query was reported while Windows ends the process";
        pending.wait();
    }
    // Once the query has ended, there is no job left to end.
    fakes.takeCalls();
    EXPECT_FALSE(fakes.handler.load()(CTRL_C_EVENT));
    EXPECT_EQ(fakes.takeCalls(), std::vector<std::string>{});
    // If Windows did not end the process after all, the next query runs as
    // usual, without waiting for a stop.
    fs::remove(scenario() / "adapters.sleep.ms");
    auto next = std::async(std::launch::async, runAdapterQuery);
    ASSERT_EQ(next.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "the next query waited too";
    auto out = next.get();
    ASSERT_TRUE(out.has_value()) << out.error().text;
    // Other events change nothing.
    fakes.takeCalls();
    EXPECT_FALSE(fakes.handler.load()(CTRL_LOGOFF_EVENT));
    EXPECT_EQ(fakes.takeCalls(), std::vector<std::string>{});
}

}  // namespace
