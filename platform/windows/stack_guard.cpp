// The stack protector's canary for the mingw-w64 build. GCC's libssp seeds it
// through the CryptoAPI, which loads a cryptographic provider and its DLLs
// into every run; defining the canary and the failure routine here keeps
// libssp out of the link. The seed mixes what MSVC's /GS mixes for its cookie:
// the time, the process and thread ids, the tick count, the performance
// counter and an address, none of which loads anything. MSVC builds use /GS
// and do not compile this file.
#include <windows.h>

#include <cstdint>

extern "C" {

// The names the compiler's stack protector refers to.
void* __stack_chk_guard = nullptr;  // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

[[noreturn]] void __stack_chk_fail() {  // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
    static const char kMessage[] = "*** stack smashing detected ***: terminated\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), kMessage, sizeof kMessage - 1, &written, nullptr);
    // What a failed /GS check reports.
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(STATUS_STACK_BUFFER_OVERRUN));
    for (;;) {
    }
}

}  // extern "C"

namespace {

// Runs before every other constructor: a function whose frame holds the old
// canary when the new one is set would fail its check on return. This file
// is compiled without the stack protector.
__attribute__((constructor(101))) void seedStackGuard() {
    FILETIME time{};
    GetSystemTimeAsFileTime(&time);
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    std::uint64_t seed = (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    seed ^= static_cast<std::uint64_t>(GetCurrentProcessId()) << 32;
    seed ^= GetCurrentThreadId();
    seed ^= GetTickCount64() << 24;
    seed ^= static_cast<std::uint64_t>(counter.QuadPart) << 32 ^ static_cast<std::uint64_t>(counter.QuadPart);
    seed ^= reinterpret_cast<std::uintptr_t>(&seed);
    // Its lowest byte zero, as glibc does it: a string copy that runs over the
    // canary stops there.
    seed &= ~static_cast<std::uint64_t>(0xFF);
    if (seed == 0) seed = 0x2B992DDFA23249D6ull & ~static_cast<std::uint64_t>(0xFF);
    __stack_chk_guard = reinterpret_cast<void*>(static_cast<std::uintptr_t>(seed));
}

}  // namespace
