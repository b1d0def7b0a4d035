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
