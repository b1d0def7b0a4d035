// Any bytes as a page of an Intune Remediations export (--intune) and as a
// summary line. The page's reader answers whatever the bytes, the same
// whether the page comes whole or in pieces of any size (the first byte
// picks the size); each row it keeps is within its bounds. A summary it
// takes reads back the same once written again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pieces.h"

#include "cmd/collection-report/intune_reader.h"
#include "document/reader.h"
#include "document/summary.h"

namespace {

using fuzz::Pieces;

bool sameSummary(const document::Summary& a, const document::Summary& b) {
    return a.host == b.host && a.uuid == b.uuid && a.macs == b.macs && a.macsLeftOut == b.macsLeftOut &&
           a.version == b.version && a.lastRunTime == b.lastRunTime && a.lastRunStatus == b.lastRunStatus &&
           a.lastSuccessTime == b.lastSuccessTime;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t piece = data[0] % 16 + 1;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

    const auto whole = report::ReadIntunePage("p", Pieces(text, text.size() + 1));
    const auto split = report::ReadIntunePage("p", Pieces(text, piece));
    if (whole.has_value() != split.has_value()) std::abort();
    if (!whole) {
        if (whole.error().text != split.error().text || whole.error().text.empty()) std::abort();
    } else {
        if (whole->size() != split->size()) std::abort();
        for (std::size_t i = 0; i < whole->size(); ++i) {
            const report::HostFile& a = (*whole)[i];
            const report::HostFile& b = (*split)[i];
            if (a.host != b.host || a.source != b.source || a.modified != b.modified || !a.intuneRow) std::abort();
            if (a.host.empty() || a.host.size() > 255) std::abort();
            if (a.identity.has_value() != b.identity.has_value()) std::abort();
            if (a.identity && (a.identity->macs.empty() || a.identity->macs.size() > document::kMaxMacAddresses ||
                               !document::IsVersion(a.identity->version)))
                std::abort();
        }
    }

    const auto summary = document::ReadSummary(text);
    if (summary) {
        const std::string again = document::SummaryLine(*summary);
        if (again.size() + 2 > document::kMaxSummaryLine) std::abort();
        const auto reread = document::ReadSummary(again);
        // Written again, it reads back the same, unless its addresses did
        // not all fit (then they are counted).
        if (!reread) std::abort();
        if (reread->macs.size() + reread->macsLeftOut != summary->macs.size() + summary->macsLeftOut) std::abort();
        if (reread->macs.size() == summary->macs.size() && !sameSummary(*reread, *summary)) std::abort();
    }
    return 0;
}
