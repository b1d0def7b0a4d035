// System error texts (platform/system_message.h) for Windows.
#include <windows.h>

#include <memory>

#include "platform/system_message.h"
#include "platform/windows/wide.h"

namespace platform {

namespace {

struct LocalFreeDeleter {
    void operator()(wchar_t* p) const { LocalFree(p); }
};

}  // namespace

std::string SystemMessage(int errorNumber) {
    // US English where the system has it, so that one fleet gives one
    // wording whatever each host's language; otherwise the default language.
    for (const DWORD language : {static_cast<DWORD>(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)), DWORD{0}}) {
        wchar_t* buffer = nullptr;
        const DWORD n = FormatMessageW(
            FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
            static_cast<DWORD>(errorNumber), language, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
        const std::unique_ptr<wchar_t, LocalFreeDeleter> owned(buffer);
        if (n == 0 || buffer == nullptr) continue;
        std::wstring_view text(buffer, n);
        while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n')) text.remove_suffix(1);
        return fromWide(text);
    }
    return "error " + std::to_string(static_cast<unsigned long>(errorNumber));
}

std::string OutOfMemoryMessage() { return SystemMessage(ERROR_NOT_ENOUGH_MEMORY); }

}  // namespace platform
