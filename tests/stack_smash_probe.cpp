// Overruns a stack buffer on purpose, linked with the command's own stack
// canary: the protector must end the process before the function returns.
#include <cstdio>
#include <cstring>

namespace {

volatile std::size_t overrun = 64;

void smash() {
    char buffer[16];
    std::memset(buffer, 'x', overrun);  // past the buffer, over the canary
    std::fputs(buffer[0] == 'x' ? "" : "?", stdout);
}

}  // namespace

int main() {
    smash();
    std::puts("the overrun went unnoticed");
    return 0;
}
