// Any bytes as an earlier report's CSV (--since) and as an inventory's list
// (--expect). Either reader answers whatever the bytes, and the same
// whether the file comes whole or in pieces of any size (the first byte
// picks the size, so a quote, a line end or the byte-order mark falls
// across two reads); what it keeps is within its bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pieces.h"

#include "cmd/collection-report/history.h"
#include "document/reader.h"
#include "hostinfo/mac.h"
#include "hostinfo/uuid.h"

namespace {

using fuzz::Pieces;

template <typename T>
void same(const std::expected<T, base::Error>& a, const std::expected<T, base::Error>& b) {
    if (a.has_value() != b.has_value()) std::abort();
    if (!a && a.error().text != b.error().text) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t piece = data[0] % 16 + 1;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

    const auto whole = report::ReadEarlierReport(Pieces(text, text.size() + 1));
    const auto split = report::ReadEarlierReport(Pieces(text, piece));
    same(whole, split);
    if (whole) {
        if (whole->size() != split->size()) std::abort();
        for (std::size_t i = 0; i < whole->size(); ++i) {
            const report::EarlierHost& h = (*whole)[i];
            const report::EarlierHost& g = (*split)[i];
            if (h.host != g.host || h.uuid != g.uuid || h.macs != g.macs || h.ok != g.ok) std::abort();
            if (h.host.empty() || h.host.size() > 255 || h.macs.size() > document::kMaxMacAddresses) std::abort();
            if (h.ok && !hostinfo::IsCanonicalUuid(h.uuid)) std::abort();
            for (std::size_t m = 0; m < h.macs.size(); ++m) {
                const std::size_t n = h.macs[m].size();
                if ((n != 6 && n != 8 && n != 20) || (m > 0 && !(h.macs[m - 1] < h.macs[m]))) std::abort();
            }
            if (i > 0 && !(report::NameKey((*whole)[i - 1].host) < report::NameKey(h.host))) std::abort();
        }
    }

    const auto names = report::ReadExpectedHosts(Pieces(text, text.size() + 1));
    const auto splitNames = report::ReadExpectedHosts(Pieces(text, piece));
    same(names, splitNames);
    if (names && *names != *splitNames) std::abort();
    return 0;
}
