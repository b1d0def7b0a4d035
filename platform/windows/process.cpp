// RunProgram (platform/process.h) for Windows.
#include <windows.h>

#include <array>
#include <expected>
#include <optional>
#include <utility>
#include <vector>

#include "platform/command_line.h"
#include "platform/process.h"
#include "platform/program_search.h"
#include "platform/runner_steps.h"
#include "platform/system_message.h"
#include "platform/windows/child_handles.h"
#include "platform/windows/console_code_pages.h"
#include "platform/windows/handle.h"
#include "platform/windows/wide.h"
#include "platform/windows_runner_decisions.h"

namespace platform {

static_assert(kErrorAccessDenied == ERROR_ACCESS_DENIED && kErrorBrokenPipe == ERROR_BROKEN_PIPE &&
              kCtrlCEvent == CTRL_C_EVENT && kCtrlBreakEvent == CTRL_BREAK_EVENT &&
              kCtrlCloseEvent == CTRL_CLOSE_EVENT);

namespace {

std::optional<std::string> environmentVariable(const wchar_t* name) {
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return std::nullopt;
    std::wstring value(size, L'\0');
    const DWORD n = GetEnvironmentVariableW(name, value.data(), size);
    value.resize(n);
    return fromWide(value);
}

// The full path of the program, found only in the directories of PATH; the
// caller hands it to CreateProcessW as the application name, so Windows' own
// search (which starts in the current and the executable's directory) never
// runs.
std::optional<std::wstring> findProgram(std::string_view program) {
    const std::optional<std::string> path = environmentVariable(L"PATH");
    if (!path) return std::nullopt;
    const std::optional<std::string> pathext = environmentVariable(L"PATHEXT");
    const std::vector<std::string> names = windowsCandidateNames(program, pathExtensions(pathext));
    for (std::string dir : searchDirectories(*path, PathStyle::Windows)) {
        if (dir.back() != '\\' && dir.back() != '/') dir += '\\';
        for (const std::string& name : names) {
            std::wstring candidate = toWide(dir + name);
            const DWORD attributes = GetFileAttributesW(candidate.c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
                return candidate;
            }
        }
    }
    return std::nullopt;
}

// Puts the console's code pages back when a query has ended, however it
// ended.
struct CodePagesRestored {
    CodePagesRestored() = default;
    CodePagesRestored(const CodePagesRestored&) = delete;
    CodePagesRestored& operator=(const CodePagesRestored&) = delete;
    ~CodePagesRestored() { restoreWindowsConsoleCodePages(); }
};

// The running query's job, for the console control handler, which Windows
// runs on a thread of its own. It is set before the query is resumed and
// cleared before the job is closed; the lock keeps the handler from using a
// handle that is being closed.
SRWLOCK runningJobLock = SRWLOCK_INIT;
HANDLE runningJob = nullptr;
bool jobEndedByConsole = false;

void publishRunningJob(HANDLE job) {
    AcquireSRWLockExclusive(&runningJobLock);
    runningJob = job;
    ReleaseSRWLockExclusive(&runningJobLock);
}

void endRunningQuery() {
    AcquireSRWLockExclusive(&runningJobLock);
    if (runningJob != nullptr && TerminateJobObject(runningJob, 1)) jobEndedByConsole = true;
    ReleaseSRWLockExclusive(&runningJobLock);
}

// A query ended by the console control handler did not fail: Windows is
// ending the process (the default handler runs right after ours), and a
// message about the query now would only mislead. The wait is bounded in
// case nothing ends the process after all; the run then goes on as usual.
void waitForConsoleStop() {
    AcquireSRWLockShared(&runningJobLock);
    const bool ended = jobEndedByConsole;
    ReleaseSRWLockShared(&runningJobLock);
    if (!ended) return;
    Sleep(10000);
    AcquireSRWLockExclusive(&runningJobLock);
    jobEndedByConsole = false;
    ReleaseSRWLockExclusive(&runningJobLock);
}

BOOL WINAPI onConsoleControl(DWORD event) {
    stopOnWindowsConsoleControl(event, StopSteps{endRunningQuery, restoreWindowsConsoleCodePages});
    return FALSE;  // the next handler, in the end the default one, runs on
}

// Whether there is a console. The first call records its code pages (once;
// saveWindowsConsoleCodePages keeps the first reading) and installs the
// control handler, so both happen before any query can change the code pages.
bool saveConsoleAndHandleStops() {
    static const bool haveConsole = [] {
        if (!saveWindowsConsoleCodePages()) return false;
        SetConsoleCtrlHandler(onConsoleControl, TRUE);
        return true;
    }();
    return haveConsole;
}

// A started query. Its job is kill-on-close, so that the query and whatever it
// started end with the job's last handle, even when the command is killed; the
// job is empty when it could not be nested (see runsWithoutWindowsJob).
struct Subprocess {
    WindowsHandle process;
    WindowsHandle output;
    WindowsHandle job;

    Subprocess() = default;
    Subprocess(const Subprocess&) = delete;
    Subprocess& operator=(const Subprocess&) = delete;
    ~Subprocess() { publishRunningJob(nullptr); }
};

// The child's standard handles. Standard input and standard error are the
// null device: the child reads nothing, and what it writes to standard error is
// never shown and cannot fill a pipe that nobody drains. Standard output is a
// pipe whose read end (`child.output`) is kept back from the child.
struct ChildStdHandles {
    WindowsHandle input;
    WindowsHandle output;
    WindowsHandle errors;
};

std::expected<void, DWORD> openStdHandles(ChildStdHandles& handles, Subprocess& child) {
    handles.input.h = openNul(GENERIC_READ);
    if (!handles.input.valid()) return std::unexpected(GetLastError());
    handles.errors.h = openNul(GENERIC_WRITE);
    if (!handles.errors.valid()) return std::unexpected(GetLastError());
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    if (!CreatePipe(&child.output.h, &handles.output.h, &sa, 0)) return std::unexpected(GetLastError());
    if (!SetHandleInformation(child.output.h, HANDLE_FLAG_INHERIT, 0)) return std::unexpected(GetLastError());
    return {};
}

// Creates the child suspended, so that it is in its job before it can start
// anything itself, publishes the job for the console control handler, then
// lets the child run.
std::expected<void, DWORD> runInJob(Subprocess& child, const std::wstring& path, std::wstring commandLine,
                                    STARTUPINFOEXW& startup, bool haveConsole) {
    auto job = killOnCloseJob();
    if (!job) return std::unexpected(job.error());
    // With a console of our own the child shares it; without one Windows
    // would open a visible console window for it, so it gets a hidden console
    // of its own instead.
    const DWORD flags = EXTENDED_STARTUPINFO_PRESENT | CREATE_SUSPENDED | (haveConsole ? 0 : CREATE_NO_WINDOW);
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                        &startup.StartupInfo, &info)) {
        return std::unexpected(GetLastError());
    }
    child.process.h = info.hProcess;
    const WindowsHandle thread(info.hThread);
    return startInJob(child.process.h, thread.h, *job, child.job, publishRunningJob);
}

// Starts the program at `path` with its output on a pipe, in its job.
// Failure: "fork/exec <path>: <system message>".
std::optional<base::Error> start(Subprocess& child, const std::wstring& path, std::string_view program,
                                 std::span<const std::string> args, bool haveConsole) {
    ChildStdHandles handles;
    InheritedHandles inherited;
    auto started = openStdHandles(handles, child);
    if (started) started = listInheritedHandles(inherited, handles.input.h, handles.output.h, handles.errors.h);
    if (started) {
        STARTUPINFOEXW startup{};
        startup.StartupInfo.cb = sizeof startup;
        startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
        startup.StartupInfo.hStdInput = handles.input.h;
        startup.StartupInfo.hStdOutput = handles.output.h;
        startup.StartupInfo.hStdError = handles.errors.h;
        startup.lpAttributeList = inherited.list;
        started = runInJob(child, path, toWide(windowsCommandLine(program, args)), startup, haveConsole);
    }
    // Our copy of the pipe's write end closes with `handles`: it must, or the
    // pipe never reports its end.
    if (started) return std::nullopt;
    return base::Error{"fork/exec " + fromWide(path) + ": " + SystemMessage(static_cast<int>(started.error()))};
}

PipeChunk readPipe(HANDLE pipe, std::span<char> room) {
    DWORD n = 0;
    const bool ok = ReadFile(pipe, room.data(), static_cast<DWORD>(room.size()), &n, nullptr) != FALSE;
    return classifyWindowsPipeRead(ok, n, ok ? ERROR_SUCCESS : GetLastError());
}

// Waits for the child. The failure, if any: its exit status, or why it could
// not be waited for.
std::optional<base::Error> finish(Subprocess& child) {
    child.output.reset();
    DWORD code = 0;
    if (WaitForSingleObject(child.process.h, INFINITE) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(child.process.h, &code)) {
        return base::Error{"wait: " + SystemMessage(static_cast<int>(GetLastError()))};
    }
    if (code != 0) return base::Error{exitStatusText(code)};
    return std::nullopt;
}

}  // namespace

std::expected<ProgramOutput, base::Error> RunProgram(std::string_view program, std::span<const std::string> args) {
    const std::optional<std::wstring> path = findProgram(program);
    if (!path) return std::unexpected(base::Error{notFoundText(program, PathStyle::Windows)});
    // The query may switch the console's code pages (Windows PowerShell sets
    // UTF-8 output); they are put back when it has ended, however it ended.
    const bool haveConsole = saveConsoleAndHandleStops();
    const CodePagesRestored restored;
    Subprocess child;
    if (auto err = start(child, *path, program, args, haveConsole)) return std::unexpected(std::move(*err));
    ChildOutput output = readChildOutput([&](std::span<char> room) { return readPipe(child.output.h, room); });
    std::optional<base::Error> exitFailure = finish(child);
    waitForConsoleStop();
    return runResult(std::move(output), std::move(exitFailure));
}

}  // namespace platform
