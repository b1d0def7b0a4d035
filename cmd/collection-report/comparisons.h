#pragma once

// What a folder's hosts are compared with (the earlier report of --since,
// the hosts an inventory expects, of --expect), and every finding of a
// report, in the order it lists them.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "cmd/collection-report/folder_reader.h"
#include "cmd/collection-report/history.h"
#include "cmd/collection-report/report.h"

namespace report {

// Both read whole, before the folder is.
struct Comparisons {
    std::optional<std::vector<EarlierHost>> earlier;
    std::optional<std::vector<std::string>> expected;
};

// The files are read this much at a time.
inline constexpr std::size_t kComparisonPiece = std::size_t{64} * 1024;

// The earlier report at `sincePath` and the expected hosts at `expectPath`,
// each when its path is not empty. Failure: "cannot read the earlier
// report <path>: <why>", "cannot read the expected hosts <path>: <why>".
std::expected<Comparisons, base::Error> ReadComparisons(const std::string& sincePath, const std::string& expectPath);

// Every finding of `folder` at `now` (seconds since 1970), stale after
// `staleDays`, and against what `against` holds, in the report's order.
std::vector<Finding> AllFindings(const Folder& folder, const Comparisons& against, std::int64_t now, int staleDays,
                                 unsigned threads);

}  // namespace report
