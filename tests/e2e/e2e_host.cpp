#include "e2e_host.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

extern char** environ;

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
    h.flushFailsLibrary = envOr("E2E_FLUSH_FAILS", E2E_DEFAULT_FLUSH_FAILS);
    const std::string wine = envOr("E2E_WINE", "");
    if (wine.empty()) {
        // E2E_WRAPPER runs the command under a tool, valgrind for instance.
        std::istringstream wrapper(envOr("E2E_WRAPPER", ""));
        for (std::string word; wrapper >> word;) h.launcher.push_back(word);
        h.standInName = "powershell";
        h.pathSeparator = ":";
        h.pathVariable = "$PATH";
        h.searchPathVariable = "PATH";
        h.platform = "posix";
#if !defined(__SANITIZE_ADDRESS__)
        h.addressSpaceCanBeLimited = h.launcher.empty();
#endif
    } else {
        h.launcher = {wine};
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

std::string Host::nativePath(const std::filesystem::path& path) const {
    if (platform == "posix") return path.string();
    // Wine shows the host's root directory as drive Z:.
    std::string p = "Z:" + std::filesystem::absolute(path).string();
    for (char& c : p) {
        if (c == '/') c = '\\';
    }
    return p;
}

Result Host::runCollection(const std::filesystem::path& binary, const std::filesystem::path& work,
                           const std::string& searchPath,
                           const std::vector<std::pair<std::string, std::string>>& extras, const Limits& limits) const {
    std::vector<std::string> env;
    // The extra variables and the search path replace inherited ones of the
    // same name: with a name twice, getenv would find the inherited one.
    const auto replaced = [&](const std::string& entry) {
        if (entry.rfind(searchPathVariable + "=", 0) == 0) return true;
        for (const auto& extra : extras) {
            if (entry.rfind(extra.first + "=", 0) == 0) return true;
        }
        return false;
    };
    for (char** e = environ; *e != nullptr; ++e) {
        if (!replaced(*e)) env.push_back(*e);
    }
    env.push_back(searchPathVariable + "=" + searchPath);
    for (const auto& [name, value] : extras) env.push_back(name + "=" + value);

    std::vector<std::string> args = launcher;
    args.push_back(binary.string());

    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    const std::filesystem::path errPath = work.parent_path() / "stderr.txt";
    int out[2];
    if (::pipe(out) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDONLY);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(null, 0);
        ::dup2(out[1], 1);
        ::dup2(err, 2);
        ::close(out[0]);
        ::close(out[1]);
        if (::chdir(work.c_str()) != 0) ::_exit(126);
        if (limits.fileSize >= 0) {
            // A full disk, as far as the command can tell: writes past the
            // limit fail with EFBIG instead of killing it.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{static_cast<rlim_t>(limits.fileSize), static_cast<rlim_t>(limits.fileSize)};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(125);
        }
        if (limits.addressSpace >= 0) {
            // Memory runs out, as far as the command can tell: allocations
            // past the limit fail.
            const rlimit limit{static_cast<rlim_t>(limits.addressSpace), static_cast<rlim_t>(limits.addressSpace)};
            if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(125);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    Result r;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n > 0) {
            r.stdoutBytes.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(out[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.stderrBytes = readAll(errPath);
    return r;
}

namespace {

std::string lowerFirst(std::string s) {
    if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z') s[0] = static_cast<char>(s[0] - 'A' + 'a');
    return s;
}

bool setImmutable(const std::filesystem::path& path, bool on) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

}  // namespace

ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&& other) noexcept
    : path(std::move(other.path)),
      message(std::move(other.message)),
      error(std::move(other.error)),
      immutable(other.immutable) {
    other.immutable = false;
}

ReadOnlyFile::~ReadOnlyFile() {
    if (immutable) setImmutable(path, false);
}

ReadOnlyFile makeReadOnly(const std::filesystem::path& path) {
    ReadOnlyFile f;
    f.path = path;
    if (::geteuid() != 0) {
        ::chmod(path.c_str(), 0444);
        f.message = lowerFirst(std::strerror(EACCES));
        return f;
    }
    if (!setImmutable(path, true)) {
        f.error = "the immutable flag: " + std::string(std::strerror(errno));
        return f;
    }
    f.immutable = true;
    f.message = lowerFirst(std::strerror(EPERM));
    return f;
}

}  // namespace e2e
