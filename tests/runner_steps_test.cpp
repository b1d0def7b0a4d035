/*
 * Checks the decisions the runner takes around a child process, with no process, pipe or console
 * of its own. Scripted reads go through readChildOutput, and the ChildOutput it returns is the
 * same type that runResult weighs against an exit failure. The Windows cases pass in plain numbers
 * where the system's answers would be, so each outcome can be set directly. Only the console
 * control test keeps state outside its body, a list of steps that it clears before each case.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/runner_steps.h"
#include "platform/system_message.h"
#include "platform/windows_runner_decisions.h"
#include "scripted_pipe.h"

namespace platform {
namespace {

using testutil::readScripted;

TEST(ReadChildOutput, JoinsThePiecesUpToTheEnd) {
    // The empty piece in the middle must not end the loop, or "c" would be lost. The end itself
    // comes from the script running out.
    ChildOutput out = readScripted({{PipeRead::Data, "ab"}, {PipeRead::NoBytes, ""}, {PipeRead::Data, "c"}});
    EXPECT_EQ(out.bytes.view(), "abc");
    EXPECT_FALSE(out.readError);
}

TEST(ReadChildOutput, AFailedReadStopsWithTheSystemsMessage) {
    ChildOutput out = readScripted({{PipeRead::Data, "ab"}, {PipeRead::Failed, ""}, {PipeRead::Data, "c"}}, 5);
    // Leaves the test here if there is no error, since the next line dereferences the optional.
    ASSERT_TRUE(out.readError);
    EXPECT_EQ(out.readError->text, "read |0: " + SystemMessage(5));
}

TEST(RunResult, ExitFailureThenReadErrorThenOutput) {
    const auto output = [](std::optional<base::Error> readError) {
        return ChildOutput{ProgramOutput(std::string_view("out")), std::move(readError)};
    };
    // With both failures present the exit failure wins; the read error shows only when there is
    // none, as in the next check.
    EXPECT_EQ(runResult(output(base::Error{"read |0: x"}), base::Error{"exit status 3"}).error().text, "exit status 3");
    EXPECT_EQ(runResult(output(base::Error{"read |0: x"}), std::nullopt).error().text, "read |0: x");
    auto ok = runResult(output(std::nullopt), std::nullopt);
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(ok->view(), "out");
}

TEST(ExitStatusText, DecimalBelow0x10000ThenHex) {
    EXPECT_EQ(exitStatusText(1), "exit status 1");
    EXPECT_EQ(exitStatusText(255), "exit status 255");
    // The boundary from both sides: 65535 is the last value in decimal, and 65536 is already
    // written as 0x10000. Hex digits are lower case.
    EXPECT_EQ(exitStatusText(0xFFFF), "exit status 65535");
    EXPECT_EQ(exitStatusText(0x10000), "exit status 0x10000");
    EXPECT_EQ(exitStatusText(0xC0000005), "exit status 0xc0000005");
    EXPECT_EQ(exitStatusText(0xFFFFFFFF), "exit status 0xffffffff");
}

TEST(ClassifyPipeRead, OnlyABrokenPipeEndsTheOutput) {
    for (const std::uint32_t n : {1u, 512u}) {
        const PipeChunk data = classifyWindowsPipeRead(true, n, 0);
        EXPECT_EQ(data.kind, PipeRead::Data) << n;
        EXPECT_EQ(data.size, n);
    }
    // A child's zero-byte write: the output goes on.
    EXPECT_EQ(classifyWindowsPipeRead(true, 0, 0).kind, PipeRead::NoBytes);
    EXPECT_EQ(classifyWindowsPipeRead(false, 0, kErrorBrokenPipe).kind, PipeRead::End);
    // The error number must come through unchanged, because the message is made from it later.
    const PipeChunk failed = classifyWindowsPipeRead(false, 0, 6 /* ERROR_INVALID_HANDLE */);
    EXPECT_EQ(failed.kind, PipeRead::Failed);
    EXPECT_EQ(failed.error, 6);
}

// At namespace scope so that the lambdas in the test can append to it without capturing anything.
std::vector<std::string> steps;

TEST(StopOnConsoleControl, EndsTheQueryBeforePuttingTheCodePagesBack) {
    const StopSteps record{[] { steps.push_back("end query"); }, [] { steps.push_back("restore code pages"); }};
    struct Case {
        const char* name;
        std::uint32_t event;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"Ctrl+C", kCtrlCEvent, {"end query", "restore code pages"}},
        {"Ctrl+Break", kCtrlBreakEvent, {"end query", "restore code pages"}},
        {"console closed", kCtrlCloseEvent, {"end query", "restore code pages"}},
        {"logoff: not for a console program", 5, {}},
        {"shutdown: not for a console program", 6, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        steps.clear();
        stopOnWindowsConsoleControl(c.event, record);
        // Comparing whole vectors checks the order and that no step runs twice; for events 5 and 6
        // neither step may run.
        EXPECT_EQ(steps, c.want);
    }
}

}  // namespace
}  // namespace platform
