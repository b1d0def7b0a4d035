#include "cmd/collection-report/comparisons.h"

#include <functional>
#include <string_view>
#include <utility>

#include "platform/folder.h"

namespace report {

std::expected<Comparisons, base::Error> ReadComparisons(const std::string& sincePath, const std::string& expectPath) {
    const auto reader = [](const std::string& path) {
        return [&path](const std::function<bool(std::string_view)>& piece) {
            return platform::ReadFileInPieces(path, kComparisonPiece, piece);
        };
    };
    Comparisons c;
    if (!sincePath.empty()) {
        auto read = ReadEarlierReport(reader(sincePath));
        if (!read) {
            return std::unexpected(
                base::Error{"cannot read the earlier report " + sincePath + ": " + read.error().text});
        }
        c.earlier = std::move(*read);
    }
    if (!expectPath.empty()) {
        auto read = ReadExpectedHosts(reader(expectPath));
        if (!read) {
            return std::unexpected(
                base::Error{"cannot read the expected hosts " + expectPath + ": " + read.error().text});
        }
        c.expected = std::move(*read);
    }
    return c;
}

std::vector<Finding> AllFindings(const Folder& folder, const Comparisons& against, std::int64_t now, int staleDays,
                                 unsigned threads) {
    auto findings = Findings(folder.files, now, staleDays, folder.partials, threads);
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
