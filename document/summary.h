#pragma once

// The summary line: what collection-task --summary prints of the run's
// record, one line of compact JSON (docs/collection-summary.schema.json),
// for Intune Remediations to keep as a detection script's output, and what
// collection-report --intune reads back from an export of them.
//
//   {"host":"PC01","uuid":"…","mac_addresses":["02:1a:…"],"mac_addresses_left_out":0,
//    "version":"…","last_run_time":"…","last_run_status":0,"last_success_time":"…"}

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace document {

struct Summary {
    std::string host;                        // 1 to 255 bytes
    std::optional<std::string> uuid;         // canonical
    std::vector<std::string> macs;           // canonical, the record's order
    std::size_t macsLeftOut = 0;             // addresses the line had no room for
    std::optional<std::string> version;      // as IsVersion takes it
    std::optional<std::string> lastRunTime;  // base::IsoTime's form
    std::optional<std::uint32_t> lastRunStatus;
    std::optional<std::string> lastSuccessTime;  // base::IsoTime's form
};

// Intune keeps the last line of a detection script's output, up to 2,048
// characters: the line and its line end (CR LF) fit.
inline constexpr std::size_t kMaxSummaryLine = 2048;
inline constexpr std::size_t kMaxSummaryHost = 255;

// The line, without its line end, at most kMaxSummaryLine - 2 bytes: the
// addresses that do not fit are left out from the end, and
// mac_addresses_left_out counts them with summary.macsLeftOut. Each value
// is as Summary says (the caller checks what it read); text is
// JSON-escaped.
std::string SummaryLine(const Summary& summary);

// The line as SummaryLine writes it and the schema takes it, and nothing
// looser: one object of exactly these keys in this order, no blanks, a
// line end (LF or CR LF) at most. The error says the first thing that is
// not, with its offset.
std::expected<Summary, base::Error> ReadSummary(std::string_view line);

}  // namespace document
