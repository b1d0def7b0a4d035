// collection-report: reads a folder of collected collection.txt files
// (<host>.txt) and reports what matters across the hosts.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cmd/collection-report/chunked_output.h"
#include "cmd/collection-report/comparisons.h"
#include "cmd/collection-report/folder_reader.h"
#include "cmd/collection-report/intune_reader.h"
#include "cmd/collection-report/report.h"
#include "platform/arguments.h"
#include "platform/console.h"
#include "platform/startup.h"

namespace {

constexpr int kFindings = 1;
constexpr int kCannot = 2;
constexpr std::string_view kUsage =
    "usage: collection-report [--days N] [--since EARLIER.csv|EARLIER.json] [--expect FILE] [--csv FILE] [--json FILE] "
    "[--threads N] FOLDER | --intune PAGE.json...";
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
    bool intune = false;
    std::vector<std::string> pages;  // with --intune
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
        } else if (a == "--intune") {
            o.intune = true;
        } else if (a == "--help" || a == "--version") {
            (a == "--help" ? o.help : o.version) = true;
            return o;
        } else if (a.starts_with("-") && a != "-") {
            // What the user typed is shown as typed; only text from the
            // files is escaped.
            return std::unexpected(usage("unknown option " + a));
        } else if (o.intune) {
            if (a.empty()) return std::unexpected(usage("an Intune export's page needs a file name"));
            o.pages.push_back(a);
        } else if (haveFolder) {
            return std::unexpected(usage("one folder only"));
        } else {
            o.folder = a;
            haveFolder = true;
        }
    }
    if (o.intune) {
        if (haveFolder) return std::unexpected(usage("a folder or --intune, not both"));
        if (o.pages.empty()) return std::unexpected(usage("--intune needs the export's pages"));
        return o;
    }
    if (!haveFolder || o.folder.empty()) return std::unexpected(usage("no folder given"));
    return o;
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
    const auto against = report::ReadComparisons(options->sincePath, options->expectPath);
    if (!against) return cannot(against.error().text);
    const unsigned threads = options->threads != 0 ? options->threads : defaultThreads();
    const auto folder =
        options->intune ? report::ReadIntune(options->pages, threads) : report::ReadFolder(options->folder, threads);
    if (!folder) return cannot(folder.error().text);
    const std::vector<report::HostFile>& files = folder->files;
    if (!options->csvPath.empty()) {
        const auto csv = [&](const report::Put& put) {
            put(report::CsvHeader());
            report::PutInOrder(
                files.size(), threads, [&](std::size_t i) { return report::CsvRow(files[i]); }, put);
        };
        if (auto err = report::WriteFileInChunks(options->csvPath, csv))
            return cannot("cannot write the CSV: " + err->text);
    }

    const auto now = static_cast<std::int64_t>(std::time(nullptr));
    const auto findings = report::AllFindings(*folder, *against, now, options->days, threads);
    if (!options->jsonPath.empty()) {
        const auto json = [&](const report::Put& put) {
            report::WriteJson(files, findings, put, threads, report::IsoTime(now), COLLECTION_VERSION);
        };
        if (auto err = report::WriteFileInChunks(options->jsonPath, json))
            return cannot("cannot write the JSON: " + err->text);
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
