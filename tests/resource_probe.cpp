// Reads collection.exe's version resource and manifest the way Windows and
// inventory tools do, and prints them as NAME=VALUE lines.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string narrow(const wchar_t* text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n > 0 ? n - 1 : 0), '\0');
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) return 2;
    const wchar_t* path = argv[1];
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
    if (size == 0) {
        std::printf("no version resource\n");
        return 1;
    }
    std::vector<unsigned char> info(size);
    if (!GetFileVersionInfoW(path, 0, size, info.data())) return 1;

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed != nullptr) {
        const auto print = [](const char* name, DWORD high, DWORD low) {
            std::printf("%s=%u.%u.%u.%u\n", name, static_cast<unsigned>(HIWORD(high)),
                        static_cast<unsigned>(LOWORD(high)), static_cast<unsigned>(HIWORD(low)),
                        static_cast<unsigned>(LOWORD(low)));
        };
        print("FixedFileVersion", fixed->dwFileVersionMS, fixed->dwFileVersionLS);
        print("FixedProductVersion", fixed->dwProductVersionMS, fixed->dwProductVersionLS);
    }
    for (const wchar_t* name :
         {L"ProductName", L"CompanyName", L"OriginalFilename", L"FileDescription", L"FileVersion", L"ProductVersion"}) {
        const std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
        wchar_t* value = nullptr;
        if (VerQueryValueW(info.data(), query.c_str(), reinterpret_cast<void**>(&value), &length) && value) {
            std::printf("%s=%s\n", narrow(name).c_str(), narrow(value).c_str());
        }
    }

    const HMODULE module = LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (module == nullptr) return 1;
    const HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    if (found != nullptr) {
        const HGLOBAL loaded = LoadResource(module, found);
        const char* bytes = static_cast<const char*>(LockResource(loaded));
        std::string manifest(bytes, SizeofResource(module, found));
        for (char& c : manifest) {
            if (c == '\r' || c == '\n') c = ' ';
        }
        std::printf("Manifest=%s\n", manifest.c_str());
    }
    FreeLibrary(module);
    return 0;
}
