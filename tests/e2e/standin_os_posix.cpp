#include <unistd.h>

#include <filesystem>

#include "standin_os.h"

void setBinaryStdout() {}

void setConsoleCodePagesToUtf8() {}

std::string standinFolder() {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().string();
}

std::vector<std::string> environmentEntries() {
    std::vector<std::string> out;
    for (char** e = environ; *e != nullptr; ++e) out.emplace_back(*e);
    return out;
}
