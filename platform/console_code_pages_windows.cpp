#include <windows.h>

#include "platform/console_code_pages.h"

namespace hostinfo {

namespace {

// Global because the control handler, which runs on a thread of its own,
// takes no context. Written once, before the handler is installed.
struct SavedCodePages {
    UINT output = 0;
    UINT input = 0;
};
const SavedCodePages* saved = nullptr;

BOOL WINAPI restoreOnExit(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) restoreConsoleCodePages();
    return FALSE;  // the next handler, in the end the default one, runs on
}

}  // namespace

bool saveConsoleCodePages() {
    static const bool haveConsole = [] {
        static SavedCodePages pages;
        pages.output = GetConsoleOutputCP();
        pages.input = GetConsoleCP();
        // Both are zero when the process has no console.
        if (pages.output == 0 || pages.input == 0) return false;
        saved = &pages;
        SetConsoleCtrlHandler(restoreOnExit, TRUE);
        return true;
    }();
    return haveConsole;
}

void restoreConsoleCodePages() {
    if (saved == nullptr) return;
    if (GetConsoleOutputCP() != saved->output) SetConsoleOutputCP(saved->output);
    if (GetConsoleCP() != saved->input) SetConsoleCP(saved->input);
}

}  // namespace hostinfo
