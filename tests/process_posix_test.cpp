#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <array>
#include <optional>

#include "platform/process.h"
#include "temp_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Runs each case with PATH pointing at a temporary directory of scripts, and
// puts PATH back afterwards.
class RunProgramPosix : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* p = std::getenv("PATH")) savedPath_ = p;
        bin_ = dir_.path() / "bin";
        fs::create_directory(bin_);
        setPath(bin_.string());
    }
    void TearDown() override {
        if (savedPath_) {
            ::setenv("PATH", savedPath_->c_str(), 1);
        } else {
            ::unsetenv("PATH");
        }
    }

    static void setPath(const std::string& value) { ::setenv("PATH", value.c_str(), 1); }

    static void script(const fs::path& path, std::string_view body, fs::perms perms = fs::perms::owner_all) {
        // The search path under test holds only the stand-in, so the script
        // sets its own for the tools it uses.
        testutil::writeFile(path, "#!/bin/sh\nPATH=/usr/bin:/bin\n" + std::string(body) + "\n");
        fs::permissions(path, perms);
    }

    static std::expected<ProgramOutput, base::Error> run(std::span<const std::string> args = {}) {
        return RunProgram("powershell", args);
    }

    testutil::TempDir dir_;
    fs::path bin_;
    std::optional<std::string> savedPath_;
};

// Puts a pipe holding bytes on our own standard input while it lives, so that
// a child that inherited it would read them.
class BytesOnStandardInput {
public:
    BytesOnStandardInput() {
        int p[2];
        if (::pipe(p) != 0 || ::write(p[1], "inherited", 9) != 9) ADD_FAILURE() << "no pipe";
        ::close(p[1]);
        ::dup2(p[0], 0);
        ::close(p[0]);
    }
    ~BytesOnStandardInput() {
        ::dup2(saved_, 0);
        ::close(saved_);
    }

private:
    int saved_ = ::dup(0);
};

// The child gets its three standard descriptors and nothing of the runner's:
// not the pipe's own ends. (What the test process itself inherited without
// close-on-exec passes on to any child, so it is allowed for.)
TEST_F(RunProgramPosix, ChildHoldsOnlyItsStandardDescriptors) {
    testutil::writeFile(bin_ / "powershell", R"py(#!/usr/bin/python3
import os
def is_open(fd):
    try:
        os.fstat(fd)
        return True
    except OSError:
        return False
print(" ".join(str(fd) for fd in range(1024) if is_open(fd)), end="")
)py");
    fs::permissions(bin_ / "powershell", fs::perms::owner_all);
    std::string want = "0 1 2";
    for (int fd = 3; fd < 1024; ++fd) {
        const int flags = ::fcntl(fd, F_GETFD);
        if (flags >= 0 && (flags & FD_CLOEXEC) == 0) want += " " + std::to_string(fd);
    }
    auto out = run();
    ASSERT_TRUE(out.has_value()) << out.error().text;
    EXPECT_EQ(out->view(), want);
}

TEST_F(RunProgramPosix, PassesArgumentsAsTheyAreAndGivesAnEmptyStdin) {
    const BytesOnStandardInput ours;
    script(bin_ / "powershell", R"sh(for a in "$@"; do printf '<%s>' "$a"; done; printf 'stdin=%s' "$(cat)")sh");
    const std::array<std::string, 4> args = {"-Command", "a b", "", "$HOME \"q\" \\"};
    auto out = run(args);
    ASSERT_TRUE(out.has_value()) << out.error().text;
    EXPECT_EQ(out->view(), "<-Command><a b><><$HOME \"q\" \\>stdin=");
}

TEST_F(RunProgramPosix, Failures) {
    struct Case {
        const char* name;
        std::string body;
        std::string want;
    };
    const Case cases[] = {
        {"non-zero exit", "echo partial; exit 3", "exit status 3"},
        {"exit status 255", "exit 255", "exit status 255"},
        {"killed", "echo partial; kill -KILL $$", "signal: killed"},
        {"terminated", "kill -TERM $$", "signal: terminated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script(bin_ / "powershell", c.body);
        auto out = run();
        ASSERT_FALSE(out.has_value());
        EXPECT_EQ(out.error().text, c.want);
    }
}

// Standard error never reaches the caller and cannot block the child.
TEST_F(RunProgramPosix, StandardErrorIsDiscarded) {
    script(bin_ / "powershell", "head -c 4194304 /dev/zero >&2; printf ok");
    auto out = run();
    ASSERT_TRUE(out.has_value()) << out.error().text;
    EXPECT_EQ(out->view(), "ok");
}

TEST_F(RunProgramPosix, LargeStandardOutputIsReadWhole) {
    script(bin_ / "powershell", "head -c 3000000 /dev/zero | tr '\\0' x");
    auto out = run();
    ASSERT_TRUE(out.has_value()) << out.error().text;
    EXPECT_EQ(out->view().size(), 3000000u);
    EXPECT_EQ(out->view().find_first_not_of('x'), std::string::npos);
}

TEST_F(RunProgramPosix, LookupSkipsWhatCannotRun) {
    const fs::path notExecutable = dir_.path() / "a";
    const fs::path isDirectory = dir_.path() / "b";
    fs::create_directories(notExecutable);
    fs::create_directories(isDirectory / "powershell");
    script(notExecutable / "powershell", "printf wrong", fs::perms::owner_read | fs::perms::owner_write);
    script(bin_ / "powershell", "printf right");
    setPath(notExecutable.string() + ":" + isDirectory.string() + "::" + bin_.string());
    auto out = run();
    ASSERT_TRUE(out.has_value()) << out.error().text;
    EXPECT_EQ(out->view(), "right");
}

TEST_F(RunProgramPosix, NeverSearchesTheCurrentDirectory) {
    const fs::path saved = fs::current_path();
    script(dir_.path() / "powershell", "printf ran");
    fs::current_path(dir_.path());
    for (const std::string& path : {std::string(""), std::string("."), std::string(":"), bin_.string() + "::."}) {
        SCOPED_TRACE("PATH=" + path);
        setPath(path);
        auto out = run();
        ASSERT_FALSE(out.has_value());
        EXPECT_EQ(out.error().text, "exec: \"powershell\": executable file not found in $PATH");
    }
    ::unsetenv("PATH");
    EXPECT_EQ(run().error().text, "exec: \"powershell\": executable file not found in $PATH");
    fs::current_path(saved);
}

TEST_F(RunProgramPosix, StartFailureNamesTheFile) {
    testutil::writeFile(bin_ / "powershell",
                        "\x7f"
                        "ELF not really");
    fs::permissions(bin_ / "powershell", fs::perms::owner_all);
    auto out = run();
    ASSERT_FALSE(out.has_value());
    EXPECT_EQ(out.error().text, "fork/exec " + (bin_ / "powershell").string() + ": exec format error");
}

// A signal that interrupts the runner's reads and its wait (a handler
// installed without SA_RESTART) does not fail the run: the calls are retried.
// The reads are interrupted while the child is silent, and the wait while
// it lingers after closing its output.
TEST_F(RunProgramPosix, InterruptedCallsAreRetried) {
    script(bin_ / "powershell", "sleep 0.5; printf out; exec >&-; sleep 0.5");
    struct sigaction quiet {};
    quiet.sa_handler = [](int) {};
    sigemptyset(&quiet.sa_mask);
    struct sigaction saved {};
    ASSERT_EQ(::sigaction(SIGALRM, &quiet, &saved), 0);
    itimerval every10ms{{0, 10'000}, {0, 100'000}};
    ASSERT_EQ(::setitimer(ITIMER_REAL, &every10ms, nullptr), 0);
    auto out = run();
    itimerval off{};
    ::setitimer(ITIMER_REAL, &off, nullptr);
    ::sigaction(SIGALRM, &saved, nullptr);
    ASSERT_TRUE(out.has_value()) << out.error().text;
    EXPECT_EQ(out->view(), "out");
}

}  // namespace
}  // namespace platform
