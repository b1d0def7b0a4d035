#include <windows.h>

#include <expected>
#include <optional>
#include <utility>
#include <vector>

#include "platform/command_line.h"
#include "platform/console_code_pages.h"
#include "platform/process.h"
#include "platform/program_search.h"
#include "platform/subprocess.h"
#include "platform/system_message.h"
#include "platform/wide.h"
#include "platform/windows_child.h"

namespace hostinfo {

static_assert(kCreateSuspended == CREATE_SUSPENDED && kExtendedStartupInfoPresent == EXTENDED_STARTUPINFO_PRESENT &&
              kCreateNoWindow == CREATE_NO_WINDOW && kErrorAccessDenied == ERROR_ACCESS_DENIED &&
              kErrorBrokenPipe == ERROR_BROKEN_PIPE && kCtrlCEvent == CTRL_C_EVENT &&
              kCtrlBreakEvent == CTRL_BREAK_EVENT && kCtrlCloseEvent == CTRL_CLOSE_EVENT);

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

struct Handle {
    HANDLE h = INVALID_HANDLE_VALUE;
    Handle() = default;
    explicit Handle(HANDLE handle) : h(handle) {}
    Handle(Handle&& other) noexcept : h(std::exchange(other.h, INVALID_HANDLE_VALUE)) {}
    Handle& operator=(Handle&&) = delete;
    ~Handle() { reset(); }
    void reset() {
        if (h != INVALID_HANDLE_VALUE && h != nullptr) CloseHandle(h);
        h = INVALID_HANDLE_VALUE;
    }
    bool valid() const { return h != INVALID_HANDLE_VALUE && h != nullptr; }
};

struct AttributeList {
    std::vector<unsigned char> storage;
    LPPROC_THREAD_ATTRIBUTE_LIST list = nullptr;
    ~AttributeList() {
        if (list != nullptr) DeleteProcThreadAttributeList(list);
    }
};

// Puts the console's code pages back when a query has ended, however it
// ended.
struct CodePagesRestored {
    CodePagesRestored() = default;
    CodePagesRestored(const CodePagesRestored&) = delete;
    CodePagesRestored& operator=(const CodePagesRestored&) = delete;
    ~CodePagesRestored() { restoreConsoleCodePages(); }
};

// The running query's job, for the console control handler, which Windows
// runs on a thread of its own. It is set before the query is resumed and
// cleared before the job is closed; the lock keeps the handler from using a
// handle that is being closed.
SRWLOCK runningJobLock = SRWLOCK_INIT;
HANDLE runningJob = nullptr;

void publishRunningJob(HANDLE job) {
    AcquireSRWLockExclusive(&runningJobLock);
    runningJob = job;
    ReleaseSRWLockExclusive(&runningJobLock);
}

void endRunningQuery() {
    AcquireSRWLockExclusive(&runningJobLock);
    if (runningJob != nullptr) TerminateJobObject(runningJob, 1);
    ReleaseSRWLockExclusive(&runningJobLock);
}

BOOL WINAPI onConsoleControl(DWORD event) {
    stopOnConsoleControl(event, StopSteps{endRunningQuery, restoreConsoleCodePages});
    return FALSE;  // the next handler, in the end the default one, runs on
}

// Records the console's code pages and, the first time, installs the control
// handler. Returns whether there is a console.
bool watchConsole() {
    static const bool haveConsole = [] {
        if (!saveConsoleCodePages()) return false;
        SetConsoleCtrlHandler(onConsoleControl, TRUE);
        return true;
    }();
    return haveConsole;
}

// A started query: its process, the read end of its output pipe, and the job
// that ends it, and whatever it started, when the job's last handle closes,
// even when the command is killed. The job is empty when jobs may not be
// nested (see runsWithoutJob).
struct Subprocess {
    Handle process;
    Handle output;
    Handle job;

    Subprocess() = default;
    Subprocess(const Subprocess&) = delete;
    Subprocess& operator=(const Subprocess&) = delete;
    ~Subprocess() { publishRunningJob(nullptr); }
};

std::expected<Handle, DWORD> killOnCloseJob() {
    Handle job(CreateJobObjectW(nullptr, nullptr));
    if (!job.valid()) return std::unexpected(GetLastError());
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job.h, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        return std::unexpected(GetLastError());
    }
    return job;
}

Handle openNul(DWORD access) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    return Handle(CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Ends a child that was created suspended and never ran.
void endUnstarted(HANDLE process) {
    TerminateProcess(process, 1);
    WaitForSingleObject(process, INFINITE);
}

// Starts the program at `path`, suspended, puts it in its job, publishes the
// job and lets it run. Failure: "fork/exec <path>: <system message>".
std::optional<Error> start(Subprocess& child, const std::wstring& path, std::string_view program,
                           std::span<const std::string> args, bool haveConsole) {
    const auto startFailure = [&](DWORD err) {
        return Error{"fork/exec " + fromWide(path) + ": " + systemMessage(static_cast<int>(err))};
    };

    // Standard input and standard error are the null device: the child reads
    // nothing, and what it writes to standard error is never shown and cannot
    // fill a pipe that nobody drains.
    Handle input = openNul(GENERIC_READ);
    if (!input.valid()) return startFailure(GetLastError());
    Handle errors = openNul(GENERIC_WRITE);
    if (!errors.valid()) return startFailure(GetLastError());

    Handle writeEnd;
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    if (!CreatePipe(&child.output.h, &writeEnd.h, &sa, 0)) return startFailure(GetLastError());
    if (!SetHandleInformation(child.output.h, HANDLE_FLAG_INHERIT, 0)) return startFailure(GetLastError());

    // Only these three handles are handed down, whatever else is inheritable.
    HANDLE inherited[3] = {input.h, writeEnd.h, errors.h};
    AttributeList attributes;
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    attributes.storage.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.storage.data());
    if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) return startFailure(GetLastError());
    attributes.list = list;
    if (!UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited, sizeof inherited, nullptr,
                                   nullptr)) {
        return startFailure(GetLastError());
    }

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = input.h;
    startup.StartupInfo.hStdOutput = writeEnd.h;
    startup.StartupInfo.hStdError = errors.h;
    startup.lpAttributeList = list;

    auto job = killOnCloseJob();
    if (!job) return startFailure(job.error());

    std::wstring commandLine = toWide(windowsCommandLine(program, args));
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, TRUE, childCreationFlags(haveConsole),
                        nullptr, nullptr, &startup.StartupInfo, &info)) {
        return startFailure(GetLastError());
    }
    child.process.h = info.hProcess;
    const Handle thread(info.hThread);
    if (AssignProcessToJobObject(job->h, child.process.h)) {
        child.job.h = std::exchange(job->h, INVALID_HANDLE_VALUE);
        publishRunningJob(child.job.h);
    } else if (const DWORD err = GetLastError(); !runsWithoutJob(err)) {
        endUnstarted(child.process.h);
        return startFailure(err);
    }
    if (ResumeThread(thread.h) == static_cast<DWORD>(-1)) {
        const DWORD err = GetLastError();
        endUnstarted(child.process.h);
        return startFailure(err);
    }
    // Our copy of the write end closes with `writeEnd`: it must, or the pipe
    // never reports its end.
    return std::nullopt;
}

PipeChunk readPipe(HANDLE pipe, std::span<char> room) {
    DWORD n = 0;
    const bool ok = ReadFile(pipe, room.data(), static_cast<DWORD>(room.size()), &n, nullptr) != FALSE;
    return classifyPipeRead(ok, n, ok ? ERROR_SUCCESS : GetLastError());
}

// Waits for the child. The failure, if any: its exit status, or why it could
// not be waited for.
std::optional<Error> finish(Subprocess& child) {
    child.output.reset();
    DWORD code = 0;
    if (WaitForSingleObject(child.process.h, INFINITE) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(child.process.h, &code)) {
        return Error{"wait: " + systemMessage(static_cast<int>(GetLastError()))};
    }
    if (code != 0) return Error{exitStatusText(code)};
    return std::nullopt;
}

}  // namespace

std::expected<ProgramOutput, Error> runProgram(std::string_view program, std::span<const std::string> args) {
    const std::optional<std::wstring> path = findProgram(program);
    if (!path) return std::unexpected(Error{notFoundText(program, PathStyle::Windows)});
    // The query may switch the console's code pages (Windows PowerShell sets
    // UTF-8 output); they are put back when it has ended, however it ended.
    const bool haveConsole = watchConsole();
    const CodePagesRestored restored;
    Subprocess child;
    if (auto err = start(child, *path, program, args, haveConsole)) return std::unexpected(std::move(*err));
    ChildOutput output = readChildOutput([&](std::span<char> room) { return readPipe(child.output.h, room); });
    std::optional<Error> exitFailure = finish(child);
    return runResult(std::move(output), std::move(exitFailure));
}

}  // namespace hostinfo
