#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "e2e_os.h"

extern char** environ;

namespace e2e {

Result runProcess(const Launch& launch) {
    std::vector<std::string> args = launch.argv;
    std::vector<std::string> env = launch.environment;
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    int out[2];
    if (::pipe(out) != 0) return {};
    int in[2] = {-1, -1};
    if (!launch.stdinBytes.empty()) {
        if (::pipe(in) != 0) return {};
        const auto n = static_cast<ssize_t>(launch.stdinBytes.size());
        if (::write(in[1], launch.stdinBytes.data(), launch.stdinBytes.size()) != n) return {};
        ::close(in[1]);
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = in[0] >= 0 ? in[0] : ::open("/dev/null", O_RDONLY);
        const int err = ::open(launch.stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(null, 0);
        ::dup2(out[1], 1);
        ::dup2(err, 2);
        ::close(out[0]);
        ::close(out[1]);
        if (::chdir(launch.workDir.c_str()) != 0) ::_exit(126);
        if (launch.limits.fileSize >= 0) {
            // A full disk, as far as the command can tell: writes past the
            // limit fail with EFBIG instead of killing it.
            std::signal(SIGXFSZ, SIG_IGN);
            const auto size = static_cast<rlim_t>(launch.limits.fileSize);
            const rlimit limit{size, size};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(125);
        }
        if (launch.limits.addressSpace >= 0) {
            // Memory runs out, as far as the command can tell: allocations
            // past the limit fail.
            const auto size = static_cast<rlim_t>(launch.limits.addressSpace);
            const rlimit limit{size, size};
            if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(125);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    if (in[0] >= 0) ::close(in[0]);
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
    return r;
}

std::vector<std::string> currentEnvironment() {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    return env;
}

bool setsVariable(std::string_view entry, std::string_view name) {
    return entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=';
}

void describeNativeHost(Host& host) {
    host.standInName = "powershell";
    host.pathSeparator = ":";
    host.pathVariable = "$PATH";
    host.searchPathVariable = "PATH";
    host.platform = "posix";
#if !defined(__SANITIZE_ADDRESS__)
    host.memoryCanRunOut = host.launcher.empty();
#endif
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

FileFault makeReadOnly(const std::filesystem::path& path) {
    FileFault f;
    // Root is stopped only by the immutable flag.
    if (::geteuid() != 0) {
        ::chmod(path.c_str(), 0444);
        f.message = lowerFirst(std::strerror(EACCES));
        return f;
    }
    if (!setImmutable(path, true)) {
        f.error = "the immutable flag: " + std::string(std::strerror(errno));
        return f;
    }
    f.undo = [path] { setImmutable(path, false); };
    f.message = lowerFirst(std::strerror(EPERM));
    return f;
}

FileFault holdWithoutSharing(const std::filesystem::path&) {
    FileFault f;
    f.error = "POSIX has no open that shuts other processes out of a file";
    return f;
}

std::string makeFifo(const std::filesystem::path& path) {
    return ::mkfifo(path.c_str(), 0600) == 0 ? "" : std::strerror(errno);
}

}  // namespace e2e
