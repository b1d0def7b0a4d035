#include "cmd/collection-report/comparisons.h"

#include <functional>
#include <string_view>
#include <utility>

#include "platform/folder.h"

namespace report {

namespace {

// The file at `path`, handed to `read` a piece at a time; a failure named
// after `what` and the path.
template <class Read>
auto readPieces(const std::string& path, std::string_view what, Read read) {
    auto got = read([&path](const std::function<bool(std::string_view)>& piece) {
        return platform::ReadFileInPieces(path, kComparisonPiece, piece);
    });
    if (!got)
        got =
            std::unexpected(base::Error{"cannot read the " + std::string(what) + " " + path + ": " + got.error().text});
    return got;
}

}  // namespace

std::expected<Comparisons, base::Error> ReadComparisons(const std::string& sincePath, const std::string& expectPath) {
    Comparisons c;
    if (!sincePath.empty()) {
        auto read = readPieces(sincePath, "earlier report", ReadEarlierReport);
        if (!read) return std::unexpected(std::move(read.error()));
        c.earlier = std::move(*read);
    }
    if (!expectPath.empty()) {
        auto read = readPieces(expectPath, "expected hosts", ReadExpectedHosts);
        if (!read) return std::unexpected(std::move(read.error()));
        c.expected = std::move(*read);
    }
    return c;
}

std::vector<Finding> AllFindings(const Folder& folder, const Comparisons& against, std::int64_t now, int staleDays,
                                 unsigned threads) {
    auto findings = Findings(folder.files, now, staleDays, folder.partials, threads);
    for (Finding& f : DuplicateFindings(folder.files)) findings.push_back(std::move(f));
    if (against.earlier) {
        for (Finding& f : ChangeFindings(folder.files, *against.earlier)) findings.push_back(std::move(f));
    }
    if (against.expected) {
        for (Finding& f : ExpectFindings(folder.files, *against.expected)) findings.push_back(std::move(f));
    }
    OrderFindings(findings);
    return findings;
}

}  // namespace report
