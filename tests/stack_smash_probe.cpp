// Overruns a stack buffer on purpose, linked with the command's own stack
// canary: the protector must end the process before the function returns.
// With the argument "canary" it prints the canary instead, in hex.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

extern "C" void* __stack_chk_guard;

namespace {

volatile std::size_t overrun = 64;

void smash() {
    char buffer[16];
    std::memset(buffer, 'x', overrun);  // past the buffer, over the canary
    std::fputs(buffer[0] == 'x' ? "" : "?", stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string_view(argv[1]) == "canary") {
        std::printf("%016" PRIx64 "\n",
                    static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(__stack_chk_guard)));
        return 0;
    }
    smash();
    std::puts("the overrun went unnoticed");
    return 0;
}
