#include <windows.h>

#include <optional>
#include <utility>
#include <vector>

#include "platform/command_line.h"
#include "platform/console_code_pages.h"
#include "platform/process.h"
#include "platform/program_search.h"
#include "platform/system_message.h"
#include "platform/wide.h"
#include "platform/windows_child.h"

namespace hostinfo {

static_assert(kCreateSuspended == CREATE_SUSPENDED && kExtendedStartupInfoPresent == EXTENDED_STARTUPINFO_PRESENT &&
              kCreateNoWindow == CREATE_NO_WINDOW && kErrorBrokenPipe == ERROR_BROKEN_PIPE);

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

// A job object that ends every process in it when its last handle closes: the
// query, and whatever it started, cannot outlive the command, even when the
// command is killed. Empty when Windows refuses one (before Windows 8 a
// process already in a job cannot join another); the query then runs without.
Handle killOnCloseJob() {
    Handle job(CreateJobObjectW(nullptr, nullptr));
    if (!job.valid()) return Handle();
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job.h, JobObjectExtendedLimitInformation, &limits, sizeof limits)) return Handle();
    return job;
}

Handle openNul(DWORD access) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    return Handle(CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
}

}  // namespace

std::expected<ProgramOutput, Error> runProgram(std::string_view program, std::span<const std::string> args) {
    const std::optional<std::wstring> path = findProgram(program);
    if (!path) return std::unexpected(Error{notFoundText(program, PathStyle::Windows)});
    const auto startFailure = [&](DWORD err) {
        return std::unexpected(Error{"fork/exec " + fromWide(*path) + ": " + systemMessage(static_cast<int>(err))});
    };

    // Standard input and standard error are the null device: the child reads
    // nothing, and what it writes to standard error is never shown and cannot
    // fill a pipe that nobody drains.
    Handle input = openNul(GENERIC_READ);
    if (!input.valid()) return startFailure(GetLastError());
    Handle errors = openNul(GENERIC_WRITE);
    if (!errors.valid()) return startFailure(GetLastError());

    Handle readEnd;
    Handle writeEnd;
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    if (!CreatePipe(&readEnd.h, &writeEnd.h, &sa, 0)) return startFailure(GetLastError());
    if (!SetHandleInformation(readEnd.h, HANDLE_FLAG_INHERIT, 0)) return startFailure(GetLastError());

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

    const bool haveConsole = saveConsoleCodePages();
    const CodePagesRestored restored;
    Handle job = killOnCloseJob();

    std::wstring commandLine = toWide(windowsCommandLine(program, args));
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(path->c_str(), commandLine.data(), nullptr, nullptr, TRUE, childCreationFlags(haveConsole),
                        nullptr, nullptr, &startup.StartupInfo, &info)) {
        return startFailure(GetLastError());
    }
    Handle process(info.hProcess);
    Handle thread(info.hThread);
    if (job.valid() && !AssignProcessToJobObject(job.h, process.h)) job.reset();
    if (ResumeThread(thread.h) == static_cast<DWORD>(-1)) {
        const DWORD err = GetLastError();
        TerminateProcess(process.h, 1);
        WaitForSingleObject(process.h, INFINITE);
        return startFailure(err);
    }
    // Our copy of the write end must go, or the pipe never reports its end.
    writeEnd.reset();
    input.reset();
    errors.reset();

    ProgramOutput output;
    std::optional<DWORD> readError;
    for (bool reading = true; reading;) {
        const std::span<char> room = output.space();
        DWORD n = 0;
        const bool ok = ReadFile(readEnd.h, room.data(), static_cast<DWORD>(room.size()), &n, nullptr) != FALSE;
        const DWORD err = ok ? ERROR_SUCCESS : GetLastError();
        switch (classifyPipeRead(ok, n, err)) {
            case PipeRead::Data: output.commit(n); break;
            case PipeRead::NoBytes: break;
            case PipeRead::End: reading = false; break;
            case PipeRead::Failed:
                readError = err;
                reading = false;
                break;
        }
    }
    readEnd.reset();

    DWORD code = 0;
    if (WaitForSingleObject(process.h, INFINITE) != WAIT_OBJECT_0 || !GetExitCodeProcess(process.h, &code)) {
        return std::unexpected(Error{"wait: " + systemMessage(static_cast<int>(GetLastError()))});
    }
    if (code != 0) return std::unexpected(Error{exitStatusText(code)});
    if (readError) return std::unexpected(Error{"read |0: " + systemMessage(static_cast<int>(*readError))});
    return output;
}

}  // namespace hostinfo
