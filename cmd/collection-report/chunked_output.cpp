#include "cmd/collection-report/chunked_output.h"

#include <vector>

#include "base/buffered_sink.h"
#include "platform/output_file.h"

namespace report {

std::optional<base::Error> WriteFileInChunks(const std::string& path, const std::function<void(const Put&)>& write) {
    auto pending = platform::CreatePendingFile(path);
    if (!pending) return std::move(pending.error());
    std::vector<char> room(kChunk);
    const base::Sink file = [&](std::string_view bytes) { return platform::WriteAll(pending->file, path, bytes); };
    base::BufferedSink chunks(file, room);
    write([&](std::string_view piece) { chunks.put(piece); });
    if (auto err = chunks.finish()) {
        platform::DiscardPendingFile(*pending);
        return err;
    }
    return platform::CommitPendingFile(*pending);
}

}  // namespace report
