#include <windows.h>

#include "platform/system_message.h"
#include "platform/wide.h"

namespace platform {

std::string systemMessage(int errorNumber) {
    wchar_t* buffer = nullptr;
    const DWORD n =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, static_cast<DWORD>(errorNumber), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    if (n == 0 || buffer == nullptr) return "error " + std::to_string(static_cast<unsigned long>(errorNumber));
    std::wstring_view text(buffer, n);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n')) text.remove_suffix(1);
    std::string message = fromWide(text);
    LocalFree(buffer);
    return message;
}

std::string OutOfMemoryMessage() { return systemMessage(ERROR_NOT_ENOUGH_MEMORY); }

}  // namespace platform
