// RunProgram (platform/process.h) for POSIX systems (POSIX.1-2024: pipe2).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/ascii.h"
#include "platform/process.h"
#include "platform/program_search.h"
#include "platform/runner_steps.h"
#include "platform/system_message.h"

extern char** environ;

namespace platform {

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

std::string signalText(int sig) { return "signal: " + base::LowerAscii(std::string_view(::strsignal(sig))); }

// A started query: the child and the read end of its output pipe.
struct Subprocess {
    pid_t pid = -1;
    int output = -1;

    Subprocess() = default;
    Subprocess(const Subprocess&) = delete;
    Subprocess& operator=(const Subprocess&) = delete;
    ~Subprocess() {
        if (output >= 0) ::close(output);
    }
};

// Closes both ends of a pipe and the spawn attributes however the start ends.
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

// Starts the program at `path` with its output on a pipe. Failure: "fork/exec
// <path>: <system message>".
std::optional<base::Error> start(Subprocess& child, const std::string& path, std::string_view program,
                                 std::span<const std::string> args) {
    const auto startFailure = [&](int err) { return base::Error{"fork/exec " + path + ": " + SystemMessage(err)}; };

    SpawnResources res;
    if (::pipe2(res.pipe, O_CLOEXEC) != 0) return startFailure(errno);
    if (const int err = posix_spawn_file_actions_init(&res.actions); err != 0) return startFailure(err);
    res.actionsReady = true;
    // Standard error goes to the null device: it is never shown, and nothing
    // has to drain it, so a child that writes a lot to it cannot block.
    if (const int err = posix_spawn_file_actions_addopen(&res.actions, 0, "/dev/null", O_RDONLY, 0); err != 0) {
        return startFailure(err);
    }
    if (const int err = posix_spawn_file_actions_adddup2(&res.actions, res.pipe[1], 1); err != 0) {
        return startFailure(err);
    }
    if (const int err = posix_spawn_file_actions_addopen(&res.actions, 2, "/dev/null", O_WRONLY, 0); err != 0) {
        return startFailure(err);
    }

    std::string name(program);
    std::vector<char*> argv;
    argv.push_back(name.data());
    std::vector<std::string> copies(args.begin(), args.end());
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);

    if (const int err = posix_spawn(&child.pid, path.c_str(), &res.actions, nullptr, argv.data(), environ); err != 0) {
        return startFailure(err);
    }
    // Our copy of the write end closes with `res`: it must, or the pipe never
    // reports its end.
    child.output = std::exchange(res.pipe[0], -1);
    return std::nullopt;
}

PipeChunk readPipe(int fd, std::span<char> room) {
    for (;;) {
        const ssize_t n = ::read(fd, room.data(), room.size());
        if (n > 0) return {PipeRead::Data, static_cast<std::size_t>(n)};
        if (n == 0) return {PipeRead::End};
        if (errno != EINTR) return {PipeRead::Failed, 0, errno};
    }
}

// Waits for the child. The failure, if any: how it ended ("exit status N",
// "signal: <name>") or why it could not be waited for.
std::optional<base::Error> finish(Subprocess& child) {
    ::close(std::exchange(child.output, -1));
    int status = 0;
    while (::waitpid(child.pid, &status, 0) < 0) {
        if (errno != EINTR) return base::Error{"wait: " + SystemMessage(errno)};
    }
    if (WIFSIGNALED(status)) return base::Error{signalText(WTERMSIG(status))};
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
        return base::Error{exitStatusText(static_cast<std::uint32_t>(WEXITSTATUS(status)))};
    }
    return std::nullopt;
}

}  // namespace

std::expected<ProgramOutput, base::Error> RunProgram(std::string_view program, std::span<const std::string> args) {
    const std::optional<std::string> path = findProgram(program);
    if (!path) return std::unexpected(base::Error{notFoundText(program, PathStyle::Posix)});
    Subprocess child;
    if (auto err = start(child, *path, program, args)) return std::unexpected(std::move(*err));
    ChildOutput output = readChildOutput([&](std::span<char> room) { return readPipe(child.output, room); });
    std::optional<base::Error> exitFailure = finish(child);
    return runResult(std::move(output), std::move(exitFailure));
}

}  // namespace platform
