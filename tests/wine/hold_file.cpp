// Holds a file open, shared for reading and writing but not for deletion,
// as another program on a host may: hold_file PATH READY GO opens PATH,
// creates READY, and closes it once GO exists (or after a minute).
// hold_file PATH READY GO BYTES holds it open for writing too and, until
// then, puts the content of the file BYTES back whenever the file's own
// changes, as a user who planted it and forges it would.
#include <windows.h>

#include <string>

namespace {

std::string contentOf(HANDLE file) {
    std::string out;
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) out.append(buffer, got);
    return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 4 && argc != 5) return 2;
    const bool forge = argc == 5;
    std::string forged;
    if (forge) {
        HANDLE bytes = CreateFileW(argv[4], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (bytes == INVALID_HANDLE_VALUE) return 1;
        forged = contentOf(bytes);
        CloseHandle(bytes);
    }
    HANDLE held = CreateFileW(argv[1], GENERIC_READ | (forge ? GENERIC_WRITE : 0), FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (held == INVALID_HANDLE_VALUE) return 1;
    CloseHandle(CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    for (int i = 0; i < 3000 && GetFileAttributesW(argv[3]) == INVALID_FILE_ATTRIBUTES; ++i) {
        if (forge && contentOf(held) != forged) {
            SetFilePointer(held, 0, nullptr, FILE_BEGIN);
            DWORD wrote = 0;
            WriteFile(held, forged.data(), static_cast<DWORD>(forged.size()), &wrote, nullptr);
            SetEndOfFile(held);
        }
        Sleep(20);
    }
    CloseHandle(held);
    return 0;
}
