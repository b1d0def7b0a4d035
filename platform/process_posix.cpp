#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "hostinfo/ascii.h"
#include "platform/process.h"
#include "platform/program_search.h"
#include "platform/system_message.h"

extern char** environ;

namespace hostinfo {

namespace {

bool isExecutableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::optional<std::string> findProgram(std::string_view program) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return std::nullopt;
    for (const std::string& dir : searchDirectories(path, PathStyle::Posix)) {
        std::string candidate = dir;
        if (candidate.back() != '/') candidate += '/';
        candidate += program;
        if (isExecutableFile(candidate)) return candidate;
    }
    return std::nullopt;
}

std::string signalText(int sig) {
    std::string name = ::strsignal(sig);
    for (char& c : name) c = lowerAscii(c);
    return "signal: " + name;
}

// Closes both ends of a pipe and the spawn attributes however the run ends.
struct SpawnResources {
    int pipe[2] = {-1, -1};
    posix_spawn_file_actions_t actions{};
    bool actionsReady = false;

    ~SpawnResources() {
        for (const int fd : pipe) {
            if (fd >= 0) ::close(fd);
        }
        if (actionsReady) posix_spawn_file_actions_destroy(&actions);
    }
};

}  // namespace

std::expected<ProgramOutput, Error> runProgram(std::string_view program, std::span<const std::string> args) {
    const std::optional<std::string> path = findProgram(program);
    if (!path) return std::unexpected(Error{notFoundText(program, PathStyle::Posix)});
    const auto startFailure = [&](int err) {
        return std::unexpected(Error{"fork/exec " + *path + ": " + systemMessage(err)});
    };

    SpawnResources res;
    if (::pipe2(res.pipe, O_CLOEXEC) != 0) return startFailure(errno);
    if (int err = posix_spawn_file_actions_init(&res.actions); err != 0) return startFailure(err);
    res.actionsReady = true;
    // Standard error goes to the null device: it is never shown, and nothing
    // has to drain it, so a child that writes a lot to it cannot block.
    if (int err = posix_spawn_file_actions_addopen(&res.actions, 0, "/dev/null", O_RDONLY, 0); err != 0) {
        return startFailure(err);
    }
    if (int err = posix_spawn_file_actions_adddup2(&res.actions, res.pipe[1], 1); err != 0) return startFailure(err);
    if (int err = posix_spawn_file_actions_addopen(&res.actions, 2, "/dev/null", O_WRONLY, 0); err != 0) {
        return startFailure(err);
    }

    std::string name(program);
    std::vector<char*> argv;
    argv.push_back(name.data());
    std::vector<std::string> copies(args.begin(), args.end());
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    if (int err = posix_spawn(&pid, path->c_str(), &res.actions, nullptr, argv.data(), environ); err != 0) {
        return startFailure(err);
    }
    ::close(res.pipe[1]);
    res.pipe[1] = -1;

    ProgramOutput output;
    std::optional<int> readError;
    for (;;) {
        const std::span<char> room = output.space();
        const ssize_t n = ::read(res.pipe[0], room.data(), room.size());
        if (n > 0) {
            output.commit(static_cast<std::size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            readError = errno;
            break;
        }
    }
    ::close(res.pipe[0]);
    res.pipe[0] = -1;

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return std::unexpected(Error{"wait: " + systemMessage(errno)});
    }
    if (WIFSIGNALED(status)) return std::unexpected(Error{signalText(WTERMSIG(status))});
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
        return std::unexpected(Error{exitStatusText(static_cast<std::uint32_t>(WEXITSTATUS(status)))});
    }
    if (readError) return std::unexpected(Error{"read |0: " + systemMessage(*readError)});
    return output;
}

}  // namespace hostinfo
