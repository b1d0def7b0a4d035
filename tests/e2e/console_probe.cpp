// Prints the console's code pages, so that a test can compare them before
// and after a run of the command in the same console.
#include <windows.h>

#include <cstdio>

int main() {
    // No blanks: Wine draws a blank on a pseudo-terminal as a cursor move.
    std::printf("codepages=%u/%u\n", GetConsoleOutputCP(), GetConsoleCP());
    return 0;
}
