#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <span>
#include <utility>

#include "base/ascii.h"
#include "e2e_os.h"
#include "platform/command_line.h"
#include "platform/system_message.h"
#include "platform/windows/handle.h"
#include "platform/windows/wide.h"

namespace e2e {

namespace {

using platform::fromWide;
using platform::toWide;

using Handle = platform::WindowsHandle;

// The system's text for an error, as the command shows it.
std::string systemText(DWORD error) { return platform::SystemMessage(static_cast<int>(error)); }

std::string lowered(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = base::LowerAscii(c);
    return out;
}

// The environment block CreateProcessW takes: entries sorted by name without
// regard to case, each ended by a NUL, and one more NUL at the end.
std::wstring environmentBlock(std::vector<std::string> entries) {
    std::stable_sort(entries.begin(), entries.end(), [](const std::string& a, const std::string& b) {
        return lowered(a.substr(0, a.find('=', 1))) < lowered(b.substr(0, b.find('=', 1)));
    });
    std::wstring block;
    for (const std::string& e : entries) {
        block += toWide(e);
        block += L'\0';
    }
    block += L'\0';
    return block;
}

}  // namespace

Result runProcess(const Launch& launch) {
    Result r;
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    Handle readEnd;
    Handle writeEnd;
    if (!CreatePipe(&readEnd.h, &writeEnd.h, &inheritable, 0)) return r;
    SetHandleInformation(readEnd.h, HANDLE_FLAG_INHERIT, 0);
    Handle input;
    if (launch.stdinBytes.empty()) {
        input.h = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    } else {
        Handle inputWriteEnd;
        if (!CreatePipe(&input.h, &inputWriteEnd.h, &inheritable, 0)) return r;
        SetHandleInformation(inputWriteEnd.h, HANDLE_FLAG_INHERIT, 0);
        DWORD written = 0;
        if (!WriteFile(inputWriteEnd.h, launch.stdinBytes.data(), static_cast<DWORD>(launch.stdinBytes.size()),
                       &written, nullptr)) {
            return r;
        }
    }
    Handle errors(CreateFileW(launch.stderrFile.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              &inheritable, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!input.valid() || !errors.valid()) return r;

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.h;
    startup.hStdOutput = writeEnd.h;
    startup.hStdError = errors.h;

    const std::span<const std::string> args(launch.argv.begin() + 1, launch.argv.end());
    std::wstring commandLine = toWide(platform::windowsCommandLine(launch.argv[0], args));
    std::wstring environment = environmentBlock(launch.environment);
    const std::wstring program = toWide(launch.argv[0]);
    PROCESS_INFORMATION info{};
    // Under load, Wine has failed to create the process with "Internal error"
    // (the command never started); a second try is safe for that reason.
    for (int attempt = 1;; ++attempt) {
        if (CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                           environment.data(), launch.workDir.wstring().c_str(), &startup, &info)) {
            break;
        }
        const DWORD err = GetLastError();
        if (err != ERROR_INTERNAL_ERROR || attempt == 3) {
            r.stdoutBytes = "<CreateProcessW failed: " + systemText(err) + ">";
            return r;
        }
        std::fprintf(stderr, "e2e: CreateProcessW failed with Internal error, attempt %d; trying again\n", attempt);
        Sleep(500);
    }
    Handle process(info.hProcess);
    Handle thread(info.hThread);
    writeEnd.reset();
    input.reset();
    errors.reset();

    char buffer[65536];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(readEnd.h, buffer, sizeof buffer, &n, nullptr)) break;
        r.stdoutBytes.append(buffer, n);
    }
    WaitForSingleObject(process.h, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.h, &code);
    r.status = static_cast<int>(code);
    return r;
}

std::vector<std::string> currentEnvironment() {
    std::vector<std::string> env;
    wchar_t* block = GetEnvironmentStringsW();
    for (const wchar_t* e = block; *e != L'\0'; e += std::wstring_view(e).size() + 1) env.push_back(fromWide(e));
    FreeEnvironmentStringsW(block);
    return env;
}

bool setsVariable(std::string_view entry, std::string_view name) {
    return entry.size() > name.size() && entry[name.size()] == '=' &&
           lowered(entry.substr(0, name.size())) == lowered(name);
}

void describeNativeHost(Host& host) {
    host.standInName = "powershell.exe";
    host.pathSeparator = ";";
    host.pathVariable = "%PATH%";
    host.searchPathVariable = "PATH";
    host.platform = "windows";
}

FileFault makeReadOnly(const std::filesystem::path& path) {
    FileFault f;
    const std::wstring name = path.wstring();
    if (!SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_READONLY)) {
        f.error = "the read-only attribute: " + systemText(GetLastError());
        return f;
    }
    f.undo = [name] { SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_NORMAL); };
    // The attribute must stop this process too, or the scenario shows nothing.
    Handle probe(CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
    if (probe.valid()) {
        f.error = "the read-only attribute does not keep a writer out here";
        return f;
    }
    f.message = systemText(GetLastError());
    return f;
}

FileFault holdWithoutSharing(const std::filesystem::path& path) {
    FileFault f;
    const std::wstring name = path.wstring();
    HANDLE held = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE) {
        f.error = "opening the file without sharing: " + systemText(GetLastError());
        return f;
    }
    f.undo = [held] { CloseHandle(held); };
    Handle probe(CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (probe.valid()) {
        f.error = "a file held without sharing can still be opened here";
        return f;
    }
    f.message = systemText(GetLastError());
    return f;
}

std::string makeFifo(const std::filesystem::path&) { return "Windows has no FIFO"; }

}  // namespace e2e
