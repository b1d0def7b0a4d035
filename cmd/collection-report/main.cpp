// collection-report: reads a folder of collected collection.txt files
// (<host>.txt) and reports what matters across the hosts.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/parallel.h"
#include "cmd/collection-report/history.h"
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
constexpr std::string_view kUsage =
    "usage: collection-report [--days N] [--since EARLIER.csv] [--expect FILE] [--csv FILE] [--json FILE] [--threads "
    "N] FOLDER";
constexpr std::string_view kNoOutput = "cannot write the findings to standard output";

struct Options {
    bool help = false;
    bool version = false;
    int days = 7;
    unsigned threads = 0;  // 0: one a core
    std::string csvPath;
    std::string jsonPath;
    std::string sincePath;
    std::string expectPath;
    std::string folder;
};

int cannot(const std::string& what) {
    (void)std::fprintf(stderr, "collection-report: %s\n", what.c_str());
    return kCannot;
}

base::Error usage(const std::string& what) { return base::Error{what + "\n" + std::string(kUsage)}; }

// A whole number from `low` to `high` (at most 99999).
bool parseNumber(const std::string& text, int low, int high, int& number) {
    if (text.empty() || text.size() > 5) return false;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value < low || value > high) return false;
    number = value;
    return true;
}

constexpr int kMaxThreads = 64;

// The earlier report and the expected hosts are read this much at a time.
constexpr std::size_t kPiece = std::size_t{64} * 1024;

// One thread a core, as the system counts them, from 1 to kMaxThreads.
unsigned defaultThreads() {
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp(cores, 1U, static_cast<unsigned>(kMaxThreads));
}

std::expected<Options, base::Error> parseArguments(const std::vector<std::string>& args) {
    Options o;
    bool haveFolder = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string* path = a == "--csv"      ? &o.csvPath
                            : a == "--json"   ? &o.jsonPath
                            : a == "--since"  ? &o.sincePath
                            : a == "--expect" ? &o.expectPath
                                              : nullptr;
        if (path != nullptr || a == "--days" || a == "--threads") {
            if (i + 1 == args.size()) return std::unexpected(usage(a + " needs a value"));
            const std::string& value = args[++i];
            int threads = 0;
            if (path != nullptr) {
                if (value.empty()) return std::unexpected(usage(a + " needs a file name"));
                *path = value;
            } else if (a == "--days") {
                if (!parseNumber(value, 0, 36500, o.days))
                    return std::unexpected(usage("--days takes a whole number of days from 0 to 36500"));
            } else if (parseNumber(value, 1, kMaxThreads, threads)) {
                o.threads = static_cast<unsigned>(threads);
            } else {
                return std::unexpected(usage("--threads takes a whole number from 1 to 64"));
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

// Each thread reads into a buffer of its own up to this size. A larger file
// (a real one holds a few hundred bytes an adapter) is read again, one at a
// time, into one buffer the threads share: however many threads meet large
// files, the report holds one file of kMaxDocumentSize at most.
constexpr std::size_t kThreadBuffer = std::size_t{1} << 20;

// Every <host>.txt of the folder, in name order, each read as a document by
// one of `threads` threads, and the partial copies left there.
std::expected<Folder, base::Error> readHosts(const std::string& folder, unsigned threads) {
    auto entries = platform::ListFolder(folder, threads);
    if (!entries) {
        return std::unexpected(base::Error{"cannot read the folder " + folder + ": " + entries.error().text});
    }
    // In name order; the entries stay where they are, only pointers move.
    std::vector<const platform::FolderEntry*> sorted;
    sorted.reserve(entries->size());
    for (const platform::FolderEntry& e : *entries) sorted.push_back(&e);
    std::sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) { return a->name < b->name; });
    Folder found;
    std::vector<report::HostFile>& files = found.files;
    files.reserve(sorted.size());
    // The files to open, by their index in `files`, with their names.
    std::vector<std::pair<std::size_t, const std::string*>> toRead;
    for (const platform::FolderEntry* entry : sorted) {
        const platform::FolderEntry& e = *entry;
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
        } else {
            toRead.emplace_back(files.size(), &e.name);
        }
        files.push_back(std::move(file));
    }
    // Each file's result goes to its own place: the order, and so every
    // byte the report writes, is the one a single thread gives.
    std::vector<std::string> buffers(threads);
    std::mutex largeFiles;
    std::string largeBuffer;
    const std::string tooLargeForThread = platform::FileTooLarge(kThreadBuffer).text;
    base::ForEachInParallel(toRead.size(), threads, [&](std::size_t item, unsigned worker) {
        const auto& [index, name] = toRead[item];
        std::string* bytes = &buffers[worker];
        report::HostFile& file = files[index];
        auto err = platform::ReadPlainFile(folder, *name, kThreadBuffer, *bytes, &file.owner);
        std::unique_lock<std::mutex> large;
        if (err && err->text == tooLargeForThread) {
            large = std::unique_lock<std::mutex>(largeFiles);
            bytes = &largeBuffer;
            err = platform::ReadPlainFile(folder, *name, document::kMaxDocumentSize, *bytes);
        }
        file.identity =
            err ? std::unexpected(base::Error{"cannot read it: " + err->text}) : document::ReadDocument(*bytes);
    });
    return found;
}

// What the folder is compared with: the earlier report (--since) and the
// hosts expected (--expect), each read whole before the folder is.
struct Comparisons {
    std::optional<std::vector<report::EarlierHost>> earlier;
    std::optional<std::vector<std::string>> expected;
};

std::expected<Comparisons, base::Error> readComparisons(const Options& o) {
    const auto reader = [](const std::string& path) {
        return [&path](const std::function<bool(std::string_view)>& piece) {
            return platform::ReadFileInPieces(path, kPiece, piece);
        };
    };
    Comparisons c;
    if (!o.sincePath.empty()) {
        auto read = report::ReadEarlierReport(reader(o.sincePath));
        if (!read)
            return std::unexpected(
                base::Error{"cannot read the earlier report " + o.sincePath + ": " + read.error().text});
        c.earlier = std::move(*read);
    }
    if (!o.expectPath.empty()) {
        auto read = report::ReadExpectedHosts(reader(o.expectPath));
        if (!read)
            return std::unexpected(
                base::Error{"cannot read the expected hosts " + o.expectPath + ": " + read.error().text});
        c.expected = std::move(*read);
    }
    return c;
}

// Every finding, in the order the report lists them.
std::vector<report::Finding> findingsOf(const Options& o, const Folder& folder, const Comparisons& against,
                                        unsigned threads) {
    auto findings =
        report::Findings(folder.files, static_cast<std::int64_t>(std::time(nullptr)), o.days, folder.partials, threads);
    if (against.earlier) {
        for (report::Finding& f : report::ChangeFindings(folder.files, *against.earlier))
            findings.push_back(std::move(f));
    }
    if (against.expected) {
        for (report::Finding& f : report::ExpectFindings(folder.files, *against.expected))
            findings.push_back(std::move(f));
    }
    report::OrderFindings(findings);
    return findings;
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
    const auto against = readComparisons(*options);
    if (!against) return cannot(against.error().text);
    const unsigned threads = options->threads != 0 ? options->threads : defaultThreads();
    const auto folder = readHosts(options->folder, threads);
    if (!folder) return cannot(folder.error().text);
    const std::vector<report::HostFile>& files = folder->files;
    if (!options->csvPath.empty()) {
        const auto csv = [&](const std::function<void(std::string_view)>& put) {
            put(report::CsvHeader());
            report::PutInOrder(
                files.size(), threads, [&](std::size_t i) { return report::CsvRow(files[i]); }, put);
        };
        if (auto err = writeFile(options->csvPath, csv)) return cannot("cannot write the CSV: " + err->text);
    }

    const auto findings = findingsOf(*options, *folder, *against, threads);
    if (!options->jsonPath.empty()) {
        const auto json = [&](const std::function<void(std::string_view)>& put) {
            report::WriteJson(files, findings, put, threads);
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
