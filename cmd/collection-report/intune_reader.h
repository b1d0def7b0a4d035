#pragma once

// An Intune Remediations export, read as untrusted input: the pages of
// Microsoft Graph's "List deviceHealthScriptDeviceStates"
// (/deviceManagement/deviceHealthScripts/{id}/deviceRunStates with
// $expand=managedDevice), one file a page as Invoke-MgGraphRequest
// -OutputType Json gives it. Each row is a host: managedDevice.deviceName,
// its identity the summary line its detection script printed
// (preRemediationDetectionScriptOutput, document::ReadSummary), its time
// lastStateUpdateDateTime.

#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "cmd/collection-report/folder_reader.h"

namespace report {

// A row of a page is at most this long: Intune keeps 2,048 characters of a
// detection script's output, and a managed device's properties take a few
// KiB. Memory is bounded by one row a thread, whatever a page's size.
inline constexpr std::size_t kMaxIntuneRow = std::size_t{1} << 20;

// Every row of every page, sorted by host (rows of one host in the pages'
// order), read on up to `threads` threads, a page at a time each. A row
// whose summary does not read, has no identity yet, or has no device name,
// is a bad row with its reason (its host then its source). Failure: "cannot
// read the Intune export <page>: <why>" for a page that cannot be read or
// is not one (not a JSON object of a "value" array of objects, a row of
// more than kMaxIntuneRow bytes, a row without a managedDevice).
std::expected<Folder, base::Error> ReadIntune(const std::vector<std::string>& pages, unsigned threads);

// The rows of one page named `name`, handed over a piece at a time by
// `read`, in the page's order. Failure: why it is not a page (without the
// "cannot read" prefix).
using PieceReader = std::function<std::optional<base::Error>(const std::function<bool(std::string_view)>& piece)>;
std::expected<std::vector<HostFile>, base::Error> ReadIntunePage(const std::string& name, const PieceReader& read);

}  // namespace report
