// A stand-in for a program of System32 in the package test (schtasks.exe,
// msiexec.exe): it does nothing, writes its arguments, blank-separated, to
// the file FAKE_SCHTASKS_LOG names (when set), and ends with status 1 for
// each operation (its first argument, "/Create" say) that FAKE_SCHTASKS_FAIL
// names among its blank-separated words, 0 otherwise. Each setting comes
// from the environment or else from fake_schtasks.env beside the stand-in
// (NAME=value lines), for a caller that makes the environment itself
// (collection-task does).
#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace {

std::optional<std::string> setting(const char* name) {
    if (const char* v = std::getenv(name)) return v;
    char path[MAX_PATH + 1] = {};
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string file(path, n);
    std::ifstream in(file.substr(0, file.find_last_of("\\/")) + "\\fake_schtasks.env", std::ios::binary);
    const std::string prefix = std::string(name) + "=";
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    if (const auto log = setting("FAKE_SCHTASKS_LOG")) {
        std::ofstream out(*log, std::ios::binary | std::ios::trunc);
        for (int i = 1; i < argc; ++i) out << (i > 1 ? " " : "") << argv[i];
    }
    const auto failing = setting("FAKE_SCHTASKS_FAIL");
    if (argc < 2 || !failing) return 0;
    std::istringstream words(*failing);
    for (std::string word; words >> word;) {
        if (word == argv[1]) return 1;
    }
    return 0;
}
