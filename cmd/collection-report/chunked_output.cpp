#include "cmd/collection-report/chunked_output.h"

#include <utility>

#include "platform/output_file.h"

namespace report {

void Chunks::Put(std::string_view piece) {
    chunk_ += piece;
    if (chunk_.size() >= kChunk) flush();
}

void Chunks::flush() {
    if (!err_ && !chunk_.empty()) err_ = write_(chunk_);
    chunk_.clear();
}

std::optional<base::Error> Chunks::Finish() {
    flush();
    return std::exchange(err_, std::nullopt);
}

std::optional<base::Error> WriteFileInChunks(const std::string& path, const std::function<void(const Put&)>& write) {
    auto pending = platform::CreatePendingFile(path);
    if (!pending) return std::move(pending.error());
    Chunks chunks([&](std::string_view bytes) { return platform::WriteAll(pending->file, path, bytes); });
    write([&](std::string_view piece) { chunks.Put(piece); });
    if (auto err = chunks.Finish()) {
        platform::DiscardPendingFile(*pending);
        return err;
    }
    return platform::CommitPendingFile(*pending);
}

}  // namespace report
