#include "e2e_host.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "e2e_os.h"

namespace e2e {

namespace {

std::string envOr(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0' ? v : fallback;
}

std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

Host makeHost() {
    Host h;
    h.collection = envOr("E2E_COLLECTION", E2E_DEFAULT_COLLECTION);
    h.standIn = envOr("E2E_STANDIN", E2E_DEFAULT_STANDIN);
    h.version = readAll(envOr("E2E_VERSION_FILE", E2E_DEFAULT_VERSION_FILE));
    h.closeFailsLibrary = envOr("E2E_CLOSE_FAILS", E2E_DEFAULT_CLOSE_FAILS);
    h.interruptedLibrary = envOr("E2E_INTERRUPTED", E2E_DEFAULT_INTERRUPTED);
    h.flushFailsLibrary = envOr("E2E_FLUSH_FAILS", E2E_DEFAULT_FLUSH_FAILS);
    h.allocFailsLibrary = envOr("E2E_ALLOC_FAILS", E2E_DEFAULT_ALLOC_FAILS);
    std::istringstream check(envOr("E2E_DOCUMENT_CHECK", E2E_DEFAULT_DOCUMENT_CHECK));
    for (std::string word; check >> word;) h.documentCheck.push_back(word);
    h.regenerate = envOr("E2E_REGENERATE", "") == "1";
    const std::string wine = envOr("E2E_WINE", "");
    if (wine.empty()) {
        // E2E_WRAPPER runs the command under a tool, valgrind for instance.
        std::istringstream wrapper(envOr("E2E_WRAPPER", ""));
        for (std::string word; wrapper >> word;) h.launcher.push_back(word);
        describeNativeHost(h);
    } else {
        h.launcher = {wine};
        h.wineFromLinux = true;
        h.standInName = "powershell.exe";
        h.pathSeparator = ";";
        h.pathVariable = "%PATH%";
        h.searchPathVariable = "WINEPATH";
        h.platform = "windows";
    }
    return h;
}

}  // namespace

const Host& host() {
    static const Host h = makeHost();
    return h;
}

std::filesystem::path scenarioRoot() { return envOr("E2E_SCENARIOS", E2E_DEFAULT_SCENARIOS); }

std::filesystem::path defaultsRoot() { return scenarioRoot().parent_path() / "defaults"; }

std::string Host::nativePath(const std::filesystem::path& path) const {
    if (!wineFromLinux) return path.string();
    // Wine shows the host's root directory as drive Z:.
    std::string p = "Z:" + std::filesystem::absolute(path).string();
    for (char& c : p) {
        if (c == '/') c = '\\';
    }
    return p;
}

Result Host::runCollection(const std::filesystem::path& binary, const std::filesystem::path& work,
                           const std::string& searchPath,
                           const std::vector<std::pair<std::string, std::string>>& extras, const Limits& limits,
                           const std::string& stdinBytes) const {
    Launch launch;
    // The extra variables and the search path replace inherited ones of the
    // same name: with a name twice, getenv would find the inherited one.
    const auto replaced = [&](const std::string& entry) {
        if (setsVariable(entry, searchPathVariable)) return true;
        for (const auto& extra : extras) {
            if (setsVariable(entry, extra.first)) return true;
        }
        return false;
    };
    for (const std::string& entry : currentEnvironment()) {
        if (!replaced(entry)) launch.environment.push_back(entry);
    }
    launch.environment.push_back(searchPathVariable + "=" + searchPath);
    for (const auto& [name, value] : extras) launch.environment.push_back(name + "=" + value);

    launch.argv = launcher;
    launch.argv.push_back(binary.string());
    launch.workDir = work;
    launch.stderrFile = work.parent_path() / "stderr.txt";
    launch.limits = limits;
    launch.stdinBytes = stdinBytes;
    Result r = runProcess(launch);
    r.stderrBytes = readAll(launch.stderrFile);
    return r;
}

FileFault::FileFault(FileFault&& other) noexcept
    : message(std::move(other.message)), error(std::move(other.error)), undo(std::move(other.undo)) {
    other.undo = nullptr;
}

FileFault::~FileFault() {
    if (undo) undo();
}

}  // namespace e2e
