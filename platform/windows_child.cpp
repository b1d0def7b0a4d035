#include "platform/windows_child.h"

namespace hostinfo {

std::uint32_t childCreationFlags(bool haveConsole) {
    const std::uint32_t flags = kExtendedStartupInfoPresent | kCreateSuspended;
    return haveConsole ? flags : flags | kCreateNoWindow;
}

PipeRead classifyPipeRead(bool succeeded, std::uint32_t bytesRead, std::uint32_t lastError) {
    if (succeeded) return bytesRead > 0 ? PipeRead::Data : PipeRead::NoBytes;
    return lastError == kErrorBrokenPipe ? PipeRead::End : PipeRead::Failed;
}

}  // namespace hostinfo
