// collection-report: reads a folder of collected collection.txt files
// (<host>.txt) and reports what matters across the hosts.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cmd/collection-report/report.h"
#include "platform/arguments.h"
#include "platform/console.h"
#include "platform/folder.h"
#include "platform/output_file.h"
#include "platform/startup.h"
#include "platform/task_decisions.h"

namespace {

constexpr int kFindings = 1;
constexpr int kCannot = 2;
constexpr std::string_view kUsage = "usage: collection-report [--days N] [--csv FILE] [--json FILE] FOLDER";
constexpr std::string_view kNoOutput = "cannot write the findings to standard output";

struct Options {
    bool help = false;
    bool version = false;
    int days = 7;
    std::string csvPath;
    std::string jsonPath;
    std::string folder;
};

int cannot(const std::string& what) {
    (void)std::fprintf(stderr, "collection-report: %s\n", what.c_str());
    return kCannot;
}

base::Error usage(const std::string& what) { return base::Error{what + "\n" + std::string(kUsage)}; }

// A whole number of days, 0 to 36500.
bool parseDays(const std::string& text, int& days) {
    if (text.empty() || text.size() > 5) return false;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value > 36500) return false;
    days = value;
    return true;
}

std::expected<Options, base::Error> parseArguments(const std::vector<std::string>& args) {
    Options o;
    bool haveFolder = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--days" || a == "--csv" || a == "--json") {
            if (i + 1 == args.size()) return std::unexpected(usage(a + " needs a value"));
            const std::string& value = args[++i];
            if (a == "--csv" || a == "--json") {
                if (value.empty()) return std::unexpected(usage(a + " needs a file name"));
                (a == "--csv" ? o.csvPath : o.jsonPath) = value;
            } else if (!parseDays(value, o.days)) {
                return std::unexpected(usage("--days takes a whole number of days from 0 to 36500"));
            }
        } else if (a == "--help" || a == "--version") {
            (a == "--help" ? o.help : o.version) = true;
            return o;
        } else if (a.starts_with("-") && a != "-") {
            // What the user typed is shown as typed; only text from the
            // files is escaped.
            return std::unexpected(usage("unknown option " + a));
        } else if (haveFolder) {
            return std::unexpected(usage("one folder only"));
        } else {
            o.folder = a;
            haveFolder = true;
        }
    }
    if (!haveFolder || o.folder.empty()) return std::unexpected(usage("no folder given"));
    return o;
}

struct Folder {
    std::vector<report::HostFile> files;
    std::vector<report::PartialFile> partials;
};

// Every <host>.txt of the folder, in name order, each read as a document,
// and the partial copies left there.
std::expected<Folder, base::Error> readHosts(const std::string& folder) {
    auto entries = platform::ListFolder(folder);
    if (!entries) {
        return std::unexpected(base::Error{"cannot read the folder " + folder + ": " + entries.error().text});
    }
    std::sort(entries->begin(), entries->end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    Folder found;
    std::vector<report::HostFile>& files = found.files;
    std::string bytes;
    for (const platform::FolderEntry& e : *entries) {
        if (report::IsPartialName(e.name)) {
            found.partials.push_back({e.name, e.modified});
            continue;
        }
        const std::string_view host = report::HostOf(e.name);
        if (host.empty()) continue;
        report::HostFile file{std::string(host), e.modified, document::Identity{}};
        if (platform::IsDeviceName(e.name)) {
            // Never opened: Windows would open the device, not a file.
            file.identity = std::unexpected(base::Error{"a name Windows takes for a device"});
        } else if (e.error) {
            file.identity = std::unexpected(base::Error{"cannot read it: " + e.error->text});
        } else if (!e.regularFile) {
            file.identity = std::unexpected(base::Error{"not a plain file (a link, folder or device)"});
        } else if (auto err = platform::ReadPlainFile(folder, e.name, document::kMaxDocumentSize, bytes)) {
            file.identity = std::unexpected(base::Error{"cannot read it: " + err->text});
        } else {
            file.identity = document::ReadDocument(bytes);
        }
        files.push_back(std::move(file));
    }
    return found;
}

// A file of the report (the CSV, the JSON), under a name of its own until
// it is whole: `write` hands it its pieces.
std::optional<base::Error> writeFile(const std::string& path,
                                     const std::function<void(const std::function<void(std::string_view)>&)>& write) {
    auto pending = platform::CreatePendingFile(path);
    if (!pending) return std::move(pending.error());
    // Pieces are gathered and written 64 KiB at a time, not a system call
    // each.
    constexpr std::size_t kChunk = std::size_t{64} * 1024;
    std::string chunk;
    std::optional<base::Error> err;
    const auto flush = [&] {
        if (!err && !chunk.empty()) err = platform::WriteAll(pending->file, path, chunk);
        chunk.clear();
    };
    write([&](std::string_view piece) {
        chunk += piece;
        if (chunk.size() >= kChunk) flush();
    });
    flush();
    if (err) {
        platform::DiscardPendingFile(*pending);
        return err;
    }
    return platform::CommitPendingFile(*pending);
}

}  // namespace

int main(int argc, char** argv) {
    platform::LoadLibrariesFromSystemOnly();
    const auto options = parseArguments(platform::Arguments(argc, argv));
    if (!options) return cannot(options.error().text);
    if (options->help || options->version) {
        const std::string text =
            options->help ? std::string(kUsage) + "\n" : std::string("collection-report ") + COLLECTION_VERSION + "\n";
        const bool written =
            std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
        return written ? 0 : cannot(std::string(kNoOutput));
    }
    if (!platform::StandardOutputIsOpen()) return cannot(std::string(kNoOutput));
    const auto folder = readHosts(options->folder);
    if (!folder) return cannot(folder.error().text);
    const std::vector<report::HostFile>& files = folder->files;
    if (!options->csvPath.empty()) {
        const auto csv = [&](const std::function<void(std::string_view)>& put) {
            put(report::CsvHeader());
            for (const report::HostFile& f : files) put(report::CsvRow(f));
        };
        if (auto err = writeFile(options->csvPath, csv)) return cannot("cannot write the CSV: " + err->text);
    }

    const auto findings =
        report::Findings(files, static_cast<std::int64_t>(std::time(nullptr)), options->days, folder->partials);
    if (!options->jsonPath.empty()) {
        const auto json = [&](const std::function<void(std::string_view)>& put) {
            report::WriteJson(files, findings, put);
        };
        if (auto err = writeFile(options->jsonPath, json)) return cannot("cannot write the JSON: " + err->text);
    }
    // Each line written as it is made: a finding of thousands of hosts is
    // never one string beside all the others.
    bool written = true;
    const auto put = [&](const std::string& line) {
        written = written && std::fwrite(line.data(), 1, line.size(), stdout) == line.size();
    };
    for (const report::Finding& f : findings) put(report::FindingLine(f, files, options->days) + "\n");
    put(report::CountLine(files.size(), findings.size()));
    if (!written || std::fflush(stdout) != 0) return cannot(std::string(kNoOutput));
    return findings.empty() ? 0 : kFindings;
}
