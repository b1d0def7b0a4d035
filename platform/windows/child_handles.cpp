// What both Windows runners share (platform/windows/child_handles.h).
#include "platform/windows/child_handles.h"

#include <utility>

#include "platform/windows_runner_decisions.h"

namespace platform {

std::expected<WindowsHandle, DWORD> killOnCloseJob() {
    WindowsHandle job(CreateJobObjectW(nullptr, nullptr));
    if (!job.valid()) return std::unexpected(GetLastError());
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job.h, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        return std::unexpected(GetLastError());
    }
    return job;
}

HANDLE openNul(DWORD access) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    return CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

void endUnstarted(HANDLE process) {
    if (TerminateProcess(process, 1)) WaitForSingleObject(process, INFINITE);
}

std::expected<void, DWORD> startInJob(HANDLE process, HANDLE thread, WindowsHandle& job, WindowsHandle& held,
                                      void (*entered)(HANDLE)) {
    if (AssignProcessToJobObject(job.h, process)) {
        held.h = std::exchange(job.h, INVALID_HANDLE_VALUE);
        if (entered != nullptr) entered(held.h);
    } else if (const DWORD err = GetLastError(); !runsWithoutWindowsJob(err)) {
        endUnstarted(process);
        return std::unexpected(err);
    }
    if (ResumeThread(thread) == static_cast<DWORD>(-1)) {
        const DWORD err = GetLastError();
        endUnstarted(process);
        return std::unexpected(err);
    }
    return {};
}

std::expected<void, DWORD> listInheritedHandles(InheritedHandles& inherited, HANDLE input, HANDLE output,
                                                HANDLE errors) {
    inherited.handles = {input, output, errors};
    // The same handle twice (output and errors on one pipe) is listed once.
    const std::size_t count = errors == output ? 2 : 3;
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    inherited.storage.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(inherited.storage.data());
    if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) return std::unexpected(GetLastError());
    inherited.list = list;
    if (!UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.handles.data(),
                                   count * sizeof(HANDLE), nullptr, nullptr)) {
        return std::unexpected(GetLastError());
    }
    return {};
}

}  // namespace platform
