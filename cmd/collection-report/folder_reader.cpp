#include "cmd/collection-report/folder_reader.h"

#include <algorithm>
#include <mutex>
#include <string_view>
#include <utility>

#include "base/parallel.h"
#include "document/reader.h"
#include "platform/folder.h"
#include "platform/windows_names.h"

namespace report {

namespace {

// The files to open, by their index in the rows, with their names.
using ToRead = std::vector<std::pair<std::size_t, const std::string*>>;

// The rows of the folder's entries, in name order; those to open are
// listed in `toRead`, the others have their reason.
Folder rowsOf(const std::vector<platform::FolderEntry>& entries, ToRead& toRead) {
    // In name order; the entries stay where they are, only pointers move.
    std::vector<const platform::FolderEntry*> sorted;
    sorted.reserve(entries.size());
    for (const platform::FolderEntry& e : entries) sorted.push_back(&e);
    std::sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) { return a->name < b->name; });
    Folder found;
    found.files.reserve(sorted.size());
    for (const platform::FolderEntry* entry : sorted) {
        const platform::FolderEntry& e = *entry;
        if (IsPartialName(e.name)) {
            found.partials.push_back({e.name, e.modified});
            continue;
        }
        const std::string_view host = HostOf(e.name);
        if (host.empty()) continue;
        HostFile file{std::string(host), e.modified, document::Identity{}};
        if (!e.name.ends_with(".txt")) file.source = e.name;
        if (platform::IsDeviceName(e.name)) {
            // Refused by its name: no host's file has it, since
            // collection-task refuses a device's name for a host.
            file.identity = std::unexpected(base::Error{"a name Windows takes for a device"});
        } else if (e.error) {
            file.identity = std::unexpected(base::Error{"cannot read it: " + e.error->text});
        } else if (!e.regularFile) {
            file.identity = std::unexpected(base::Error{"not a plain file (a link, folder or device)"});
        } else {
            toRead.emplace_back(found.files.size(), &e.name);
        }
        found.files.push_back(std::move(file));
    }
    return found;
}

}  // namespace

std::expected<Folder, base::Error> ReadFolder(const std::string& folder, unsigned threads) {
    threads = std::max(threads, 1U);
    auto entries = platform::ListFolder(folder, threads);
    if (!entries) {
        return std::unexpected(base::Error{"cannot read the folder " + folder + ": " + entries.error().text});
    }
    ToRead toRead;
    Folder found = rowsOf(*entries, toRead);
    std::vector<HostFile>& files = found.files;
    // Each file's result goes to its own place: the order, and so every
    // byte the report writes, is the one a single thread gives.
    std::vector<std::string> buffers(threads);
    std::mutex largeFiles;
    std::string largeBuffer;
    base::ForEachInParallel(toRead.size(), threads, [&](std::size_t item, unsigned worker) {
        const auto& [index, name] = toRead[item];
        std::string* bytes = &buffers[worker];
        HostFile& file = files[index];
        auto err = platform::ReadPlainFile(folder, *name, kThreadBuffer, *bytes, &file.owner);
        std::unique_lock<std::mutex> large;
        if (err && err->kind == base::ErrorKind::kTooLarge) {
            large = std::unique_lock<std::mutex>(largeFiles);
            bytes = &largeBuffer;
            err = platform::ReadPlainFile(folder, *name, document::kMaxDocumentSize, *bytes);
        }
        file.identity =
            err ? std::unexpected(base::Error{"cannot read it: " + err->text}) : document::ReadDocument(*bytes);
    });
    return found;
}

}  // namespace report
