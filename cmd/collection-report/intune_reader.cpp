#include "cmd/collection-report/intune_reader.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "base/iso_time.h"
#include "base/json_scan.h"
#include "base/json_stream.h"
#include "base/parallel.h"
#include "document/summary.h"
#include "hostinfo/mac.h"
#include "platform/folder.h"

namespace report {

namespace {

namespace json = base::json;

// A page is read this much at a time.
constexpr std::size_t kPiece = std::size_t{256} * 1024;
// A computer name is at most 15 characters, a DNS name at most 255.
constexpr std::size_t kMaxName = 255;

// What a row holds that the report reads.
struct Row {
    bool haveDevice = false;
    std::optional<std::string> deviceName;
    std::optional<std::string> output;  // preRemediationDetectionScriptOutput
    std::optional<std::string> time;    // lastStateUpdateDateTime
};

// The string or null at the cursor into `out` (nothing for null).
std::optional<base::Error> textOrNull(json::Cursor& c, std::string_view name, std::optional<std::string>& out) {
    if (c.s[c.i] == 'n') return json::Literal(c, "null");
    if (c.s[c.i] != '"') return base::Error{"\"" + std::string(name) + "\" is not a string"};
    std::string text;
    if (auto err = json::String(c, &text)) return err;
    out = std::move(text);
    return std::nullopt;
}

std::expected<Row, base::Error> readRow(std::string_view object) {
    Row row;
    json::Cursor c{object};
    const auto err = json::EachMember(c, [&](const std::string& key, std::optional<base::Error>& failed) {
        if (key == "preRemediationDetectionScriptOutput") {
            failed = textOrNull(c, key, row.output);
        } else if (key == "lastStateUpdateDateTime") {
            failed = textOrNull(c, key, row.time);
        } else if (key == "managedDevice") {
            if (c.s[c.i] == 'n') return false;
            row.haveDevice = true;
            failed = json::EachMember(c, [&](const std::string& inner, std::optional<base::Error>& innerFailed) {
                if (inner != "deviceName") return false;
                innerFailed = textOrNull(c, inner, row.deviceName);
                return true;
            });
        } else {
            return false;
        }
        return true;
    });
    if (err) return std::unexpected(*err);
    return row;
}

// The host a row stands for.
HostFile hostOf(const Row& row, std::string source) {
    HostFile file{std::string(), std::nullopt, document::Identity{}};
    file.source = std::move(source);
    file.intuneRow = true;
    if (row.time) file.modified = base::ParseGraphTime(*row.time);
    const auto bad = [&](std::string reason) { file.identity = std::unexpected(base::Error{std::move(reason)}); };
    if (!row.deviceName || row.deviceName->empty()) {
        file.host = file.source;
        bad("no device name");
        return file;
    }
    if (row.deviceName->size() > kMaxName) {
        file.host = file.source;
        bad("a device name longer than " + std::to_string(kMaxName) + " bytes");
        return file;
    }
    file.host = *row.deviceName;
    if (!row.output || row.output->empty()) {
        bad("no summary: the detection script printed nothing");
        return file;
    }
    auto summary = document::ReadSummary(*row.output);
    if (!summary) {
        bad("the summary is not one: " + summary.error().text);
        return file;
    }
    const std::optional<std::uint32_t>& status = summary->lastRunStatus;
    if (!summary->uuid || summary->macs.empty() || !summary->version) {
        bad("no identity: no run has succeeded yet" +
            (status ? " (the last ended with " + std::to_string(*status) + ")" : std::string()));
        return file;
    }
    document::Identity id;
    id.version = summary->version.value_or("");
    id.uuid = summary->uuid.value_or("");
    for (const std::string& mac : summary->macs) id.macs.push_back(*hostinfo::ParseMac(mac));
    // The summary does not say how many adapters the document listed.
    id.pciAdapters = std::nullopt;
    id.adapters = std::nullopt;
    file.identity = std::move(id);
    return file;
}

std::string baseName(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::expected<std::vector<HostFile>, base::Error> ReadIntunePage(const std::string& name, const PieceReader& read) {
    std::vector<HostFile> rows;
    json::ElementStream stream(
        "value", kMaxIntuneRow, [&](std::string_view object, std::size_t index) -> std::optional<base::Error> {
            const std::string row = "row " + std::to_string(index + 1);
            auto got = readRow(object);
            if (!got) return base::Error{row + ": " + got.error().text};
            if (!got->haveDevice) return base::Error{row + ": no managedDevice (was $expand=managedDevice given?)"};
            rows.push_back(hostOf(*got, name + " " + row));
            return std::nullopt;
        });
    std::optional<base::Error> failed;
    auto err = read([&](std::string_view piece) {
        failed = stream.Feed(piece);
        return !failed;
    });
    if (!err) err = failed;
    if (!err) err = stream.Finish();
    if (!err && !stream.Found()) err = base::Error{"no \"value\": not a page of Microsoft Graph's answer"};
    if (err) return std::unexpected(std::move(*err));
    return rows;
}

std::expected<Folder, base::Error> ReadIntune(const std::vector<std::string>& pages, unsigned threads) {
    std::vector<std::expected<std::vector<HostFile>, base::Error>> read(pages.size());
    base::ForEachInParallel(pages.size(), std::max(threads, 1U), [&](std::size_t i, unsigned /*worker*/) {
        const std::string& path = pages[i];
        read[i] = ReadIntunePage(baseName(path),
                                 [&](const auto& piece) { return platform::ReadFileInPieces(path, kPiece, piece); });
        if (!read[i]) {
            read[i] =
                std::unexpected(base::Error{"cannot read the Intune export " + path + ": " + read[i].error().text});
        }
    });
    Folder folder;
    for (auto& page : read) {
        if (!page) return std::unexpected(std::move(page.error()));
        for (HostFile& f : *page) folder.files.push_back(std::move(f));
        page->clear();
        page->shrink_to_fit();
    }
    std::stable_sort(folder.files.begin(), folder.files.end(),
                     [](const HostFile& a, const HostFile& b) { return a.host < b.host; });
    return folder;
}

}  // namespace report
