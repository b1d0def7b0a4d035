#include "platform/windows_child.h"

namespace hostinfo {

std::uint32_t childCreationFlags(bool haveConsole) {
    const std::uint32_t flags = kExtendedStartupInfoPresent | kCreateSuspended;
    return haveConsole ? flags : flags | kCreateNoWindow;
}

PipeChunk classifyPipeRead(bool succeeded, std::uint32_t bytesRead, std::uint32_t lastError) {
    if (succeeded) return bytesRead > 0 ? PipeChunk{PipeRead::Data, bytesRead, 0} : PipeChunk{PipeRead::NoBytes};
    if (lastError == kErrorBrokenPipe) return PipeChunk{PipeRead::End};
    return PipeChunk{PipeRead::Failed, 0, static_cast<int>(lastError)};
}

bool runsWithoutJob(std::uint32_t error) { return error == kErrorAccessDenied; }

void stopOnConsoleControl(std::uint32_t event, const StopSteps& steps) {
    if (event != kCtrlCEvent && event != kCtrlBreakEvent && event != kCtrlCloseEvent) return;
    steps.endQuery();
    steps.restoreCodePages();
}

}  // namespace hostinfo
