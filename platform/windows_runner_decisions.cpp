// The Windows runner's decisions that need no system (windows_runner_decisions.h): every build compiles them.
#include "platform/windows_runner_decisions.h"

namespace platform {

PipeChunk classifyWindowsPipeRead(bool succeeded, std::uint32_t bytesRead, std::uint32_t lastError) {
    if (succeeded) return bytesRead > 0 ? PipeChunk{PipeRead::Data, bytesRead, 0} : PipeChunk{PipeRead::NoBytes};
    if (lastError == kErrorBrokenPipe) return PipeChunk{PipeRead::End};
    return PipeChunk{PipeRead::Failed, 0, static_cast<int>(lastError)};
}

bool runsWithoutWindowsJob(std::uint32_t error) { return error == kErrorAccessDenied; }

void stopOnWindowsConsoleControl(std::uint32_t event, const StopSteps& steps) {
    if (event != kCtrlCEvent && event != kCtrlBreakEvent && event != kCtrlCloseEvent) return;
    steps.endQuery();
    steps.restoreCodePages();
}

}  // namespace platform
