// RunChild (platform/child.h) for Windows.
#include "platform/child.h"

#include <windows.h>

#include <optional>
#include <utility>
#include <vector>

#include "platform/command_line.h"
#include "platform/system_message.h"
#include "platform/windows/child_handles.h"
#include "platform/windows/handle.h"
#include "platform/windows/wide.h"
#include "platform/windows_runner_decisions.h"

namespace platform {

namespace {

std::string systemText(DWORD error) { return SystemMessage(static_cast<int>(error)); }

// NAME=value\0 ... \0\0, in UTF-16, the order as given.
std::wstring environmentBlock(std::span<const std::string> environment) {
    std::wstring block;
    for (const std::string& entry : environment) {
        block += toWide(entry);
        block += L'\0';
    }
    block += L'\0';
    return block;
}

struct Started {
    WindowsHandle process;
    WindowsHandle job;
    WindowsHandle output;  // the pipe's read end
};

// Created suspended, so that it is in its job before it can start anything.
std::expected<void, DWORD> start(Started& child, const std::wstring& program, std::wstring commandLine,
                                 std::wstring environment, const std::wstring& folder) {
    const WindowsHandle input(openNul(GENERIC_READ));
    if (!input.valid()) return std::unexpected(GetLastError());
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    WindowsHandle write;
    if (!CreatePipe(&child.output.h, &write.h, &sa, 0)) return std::unexpected(GetLastError());
    if (!SetHandleInformation(child.output.h, HANDLE_FLAG_INHERIT, 0)) return std::unexpected(GetLastError());
    InheritedHandles inherited;
    if (auto listed = listInheritedHandles(inherited, input.h, write.h, write.h); !listed) return listed;
    auto job = killOnCloseJob();
    if (!job) return std::unexpected(job.error());
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = input.h;
    startup.StartupInfo.hStdOutput = write.h;
    startup.StartupInfo.hStdError = write.h;
    startup.lpAttributeList = inherited.list;
    const DWORD flags = EXTENDED_STARTUPINFO_PRESENT | CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, flags, environment.data(),
                        folder.c_str(), &startup.StartupInfo, &info)) {
        return std::unexpected(GetLastError());
    }
    child.process.h = info.hProcess;
    const WindowsHandle thread(info.hThread);
    // Our copy of the write end goes with `write`: the pipe reports its end
    // only once the child's copies are closed too.
    return startInJob(child.process.h, thread.h, *job, child.job, nullptr);
}

}  // namespace

std::expected<ChildRun, base::Error> RunChild(std::string_view program, std::span<const std::string> args,
                                              std::span<const std::string> environment, std::string_view folder) {
    Started child;
    const std::wstring path = toWide(program);
    if (auto started = start(child, path, toWide(windowsCommandLine(program, args)), environmentBlock(environment),
                             toWide(folder));
        !started) {
        return std::unexpected(base::Error{"fork/exec " + std::string(program) + ": " + systemText(started.error())});
    }
    ChildRun run;
    std::vector<char> buffer(4096);
    for (;;) {
        DWORD n = 0;
        const bool read = ReadFile(child.output.h, buffer.data(), static_cast<DWORD>(buffer.size()), &n, nullptr);
        const PipeChunk chunk = classifyWindowsPipeRead(read, n, read ? ERROR_SUCCESS : GetLastError());
        if (chunk.kind == PipeRead::End) break;
        if (chunk.kind == PipeRead::Failed) {
            return std::unexpected(base::Error{"read |0: " + systemText(static_cast<DWORD>(chunk.error))});
        }
        const std::size_t room = kChildOutputLimit - std::min(kChildOutputLimit, run.output.size());
        run.output.append(buffer.data(), std::min(chunk.size, room));
    }
    DWORD code = 0;
    if (WaitForSingleObject(child.process.h, INFINITE) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(child.process.h, &code)) {
        return std::unexpected(base::Error{"wait: " + systemText(GetLastError())});
    }
    run.status = code;
    return run;
}

}  // namespace platform
