#include "platform/runner_steps.h"

#include <utility>

#include "base/hex.h"
#include "platform/system_message.h"

namespace platform {

std::string exitStatusText(std::uint32_t status) {
    if (status < 0x10000) return "exit status " + std::to_string(status);
    std::string hex;
    for (int shift = 24; shift >= 0; shift -= 8) base::AppendHexByte(hex, static_cast<std::uint8_t>(status >> shift));
    return "exit status 0x" + hex.substr(hex.find_first_not_of('0'));
}

ChildOutput readChildOutput(const std::function<PipeChunk(std::span<char> room)>& read) {
    ChildOutput out;
    // Where the rest goes once memory has run out.
    static char dropped[ProgramOutput::kReadSize];
    bool outOfMemory = false;
    for (;;) {
        std::span<char> room = outOfMemory ? std::span<char>() : out.bytes.space();
        if (room.empty()) {
            if (!outOfMemory) {
                outOfMemory = true;
                out.bytes.discard();
                out.readError = base::Error{"read |0: " + OutOfMemoryMessage()};
            }
            room = dropped;
        }
        const PipeChunk chunk = read(room);
        switch (chunk.kind) {
            case PipeRead::Data:
                if (!outOfMemory) out.bytes.commit(chunk.size);
                break;
            case PipeRead::NoBytes: break;
            case PipeRead::End: return out;
            case PipeRead::Failed:
                if (!out.readError) out.readError = base::Error{"read |0: " + SystemMessage(chunk.error)};
                return out;
        }
    }
}

std::expected<ProgramOutput, base::Error> runResult(ChildOutput output, std::optional<base::Error> exitFailure) {
    if (exitFailure) return std::unexpected(std::move(*exitFailure));
    if (output.readError) return std::unexpected(std::move(*output.readError));
    return std::move(output.bytes);
}

}  // namespace platform
