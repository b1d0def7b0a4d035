#pragma once

// What both Windows runners (process.cpp for the queries, child.cpp for
// collection-task's run) need to start a child: its job, its standard
// handles and the list that hands only those down.

#include <windows.h>

#include <array>
#include <expected>
#include <vector>

#include "platform/windows/handle.h"

namespace platform {

// A job whose processes are killed when its last handle closes, this
// process's end included.
std::expected<WindowsHandle, DWORD> killOnCloseJob();

// The null device, inheritable.
HANDLE openNul(DWORD access);

// Ends a child that was created suspended and never ran. One that cannot be
// ended is not waited for: it would never end by itself.
void endUnstarted(HANDLE process);

// Puts a child created suspended into `job`, which moves into `held` once
// the child is in it (and `entered`, when given, gets it before the child
// runs), then lets the child run. When Windows will not nest the job in the
// one this process runs in (runsWithoutWindowsJob), the child runs without
// it. A child that cannot be put in its job or resumed is ended.
std::expected<void, DWORD> startInJob(HANDLE process, HANDLE thread, WindowsHandle& job, WindowsHandle& held,
                                      void (*entered)(HANDLE));

// Only the three standard handles are handed down, whatever else of ours is
// inheritable. The attribute list points into `handles`, so both live until
// the child is created.
struct InheritedHandles {
    std::array<HANDLE, 3> handles{};
    std::vector<unsigned char> storage;
    LPPROC_THREAD_ATTRIBUTE_LIST list = nullptr;

    InheritedHandles() = default;
    InheritedHandles(const InheritedHandles&) = delete;
    InheritedHandles& operator=(const InheritedHandles&) = delete;
    ~InheritedHandles() {
        if (list != nullptr) DeleteProcThreadAttributeList(list);
    }
};

std::expected<void, DWORD> listInheritedHandles(InheritedHandles& inherited, HANDLE input, HANDLE output,
                                                HANDLE errors);

}  // namespace platform
