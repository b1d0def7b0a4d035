// A stand-in for schtasks.exe in the package test: it does nothing, and ends
// with status 1 for each operation (its first argument, "/Create" say) that
// FAKE_SCHTASKS_FAIL names among its blank-separated words, 0 otherwise.
#include <cstdlib>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
    const char* failing = std::getenv("FAKE_SCHTASKS_FAIL");
    if (argc < 2 || failing == nullptr) return 0;
    std::istringstream words(failing);
    for (std::string word; words >> word;) {
        if (word == argv[1]) return 1;
    }
    return 0;
}
