#pragma once

// The folder of collected files, read as untrusted input on a fixed number
// of threads: a row per <host>.txt, and the partial copies left there.

#include <cstddef>
#include <expected>
#include <string>
#include <vector>

#include "base/error.h"
#include "cmd/collection-report/report.h"

namespace report {

struct Folder {
    std::vector<HostFile> files;  // in name order
    std::vector<PartialFile> partials;
};

// Each thread reads into a buffer of its own up to this size. A larger file
// (a real one holds a few hundred bytes an adapter) is read again, one at a
// time, into one buffer the threads share: however many threads meet large
// files, the report holds one file of document::kMaxDocumentSize at most
// beside the threads' own.
inline constexpr std::size_t kThreadBuffer = std::size_t{1} << 20;

// Every <host>.txt of `folder`, in name order, each read as a document by one
// of `threads` threads, and the partial copies left there. The result is the
// same, byte for byte, whatever the number of threads. A name Windows takes
// for a device, an entry that could not be looked at and one that is not a
// plain file are rows with that reason. Failure: "cannot read the folder
// <folder>: <system message>".
std::expected<Folder, base::Error> ReadFolder(const std::string& folder, unsigned threads);

}  // namespace report
