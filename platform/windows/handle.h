#pragma once

// A kernel handle that closes itself, for the Windows files of this folder
// (and the Windows test driver, which starts processes the same way).

#include <windows.h>

#include <utility>

namespace platform {

struct WindowsHandle {
    HANDLE h = INVALID_HANDLE_VALUE;

    WindowsHandle() = default;
    explicit WindowsHandle(HANDLE handle) : h(handle) {}
    WindowsHandle(WindowsHandle&& other) noexcept : h(std::exchange(other.h, INVALID_HANDLE_VALUE)) {}
    WindowsHandle& operator=(WindowsHandle&&) = delete;
    ~WindowsHandle() { reset(); }

    void reset() {
        if (valid()) CloseHandle(h);
        h = INVALID_HANDLE_VALUE;
    }
    // CreateFileW fails with INVALID_HANDLE_VALUE, most other calls with null.
    bool valid() const { return h != INVALID_HANDLE_VALUE && h != nullptr; }
};

}  // namespace platform
