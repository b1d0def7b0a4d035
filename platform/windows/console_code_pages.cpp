// The console code pages kept and put back (console_code_pages.h), Windows.
#include <windows.h>

#include "platform/windows/console_code_pages.h"

namespace platform {

namespace {

// Global because the console control handler, which runs on a thread of its
// own, takes no context. Written once, before the handler is installed.
struct SavedCodePages {
    UINT output = 0;
    UINT input = 0;
};
const SavedCodePages* saved = nullptr;

}  // namespace

bool saveWindowsConsoleCodePages() {
    static const bool haveConsole = [] {
        static SavedCodePages pages;
        pages.output = GetConsoleOutputCP();
        pages.input = GetConsoleCP();
        // Both are zero when the process has no console.
        if (pages.output == 0 || pages.input == 0) return false;
        saved = &pages;
        return true;
    }();
    return haveConsole;
}

void restoreWindowsConsoleCodePages() {
    if (saved == nullptr) return;
    if (GetConsoleOutputCP() != saved->output) SetConsoleOutputCP(saved->output);
    if (GetConsoleCP() != saved->input) SetConsoleCP(saved->input);
}

}  // namespace platform
