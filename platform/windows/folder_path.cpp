/*
 * Makes the folder absolute and extended, then appends the entry name after that step, so path
 * normalization never touches it.
 */
#include "platform/windows/folder_path.h"

#include <windows.h>

#include "platform/extended_path.h"
#include "platform/windows/wide.h"

namespace platform {

std::wstring FolderEntryPath(const std::string& folder, const std::string& name) {
    std::wstring path = toWideExact(folder);
    const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size != 0) {
        std::wstring full(size, L'\0');
        const DWORD got = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
        // The sizing call counts the terminating null and this one does not: C:\data gives 8, then
        // 7.
        if (got != 0 && got < size) {
            full.resize(got);
            const std::u16string extended = ExtendedPath(std::u16string(full.begin(), full.end()));
            path.assign(extended.begin(), extended.end());
        }
    }
    if (path.empty() || (path.back() != L'\\' && path.back() != L'/')) path += L'\\';
    return path + toWideExact(name);
}

}  // namespace platform
