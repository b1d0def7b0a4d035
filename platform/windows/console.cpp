// PrintMessage (platform/console.h) for Windows.
#include <windows.h>

#include "platform/console.h"
#include "platform/windows/wide.h"

namespace platform {

void PrintMessage(std::string_view text) {
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out == INVALID_HANDLE_VALUE || out == nullptr || text.empty()) return;
    DWORD mode = 0;
    if (GetConsoleMode(out, &mode)) {
        // A console shows UTF-16 as the same characters whatever its code
        // page, so the text is converted rather than written as bytes.
        const std::wstring wide = toWide(text);
        std::wstring_view left = wide;
        while (!left.empty()) {
            DWORD n = 0;
            if (!WriteConsoleW(out, left.data(), static_cast<DWORD>(left.size()), &n, nullptr) || n == 0) return;
            left.remove_prefix(n);
        }
        return;
    }
    while (!text.empty()) {
        DWORD n = 0;
        if (!WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &n, nullptr) || n == 0) return;
        text.remove_prefix(n);
    }
}

bool StandardOutputIsOpen() {
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    return out != nullptr && out != INVALID_HANDLE_VALUE;
}

}  // namespace platform
