// collection-report: reads a folder of collected collection.txt files
// (<host>.txt) and reports what matters across the hosts.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cmd/collection-report/report.h"
#include "platform/arguments.h"
#include "platform/folder.h"
#include "platform/startup.h"

namespace {

constexpr int kFindings = 1;
constexpr int kCannot = 2;
constexpr std::string_view kUsage = "usage: collection-report [--days N] [--csv FILE] FOLDER";

int cannot(const std::string& what) {
    (void)std::fprintf(stderr, "collection-report: %s\n", what.c_str());
    return kCannot;
}

int usage(const std::string& what) {
    (void)std::fprintf(stderr, "collection-report: %s\n%s\n", what.c_str(), std::string(kUsage).c_str());
    return kCannot;
}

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

}  // namespace

int main(int argc, char** argv) {
    platform::LoadLibrariesFromSystemOnly();
    const std::vector<std::string> args = platform::Arguments(argc, argv);
    int days = 7;
    std::string csvPath, folder;
    bool haveFolder = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--days" || a == "--csv") {
            if (i + 1 == args.size()) return usage(a + " needs a value");
            const std::string& value = args[++i];
            if (a == "--csv") {
                if (value.empty()) return usage("--csv needs a file name");
                csvPath = value;
            } else if (!parseDays(value, days)) {
                return usage("--days takes a whole number of days from 0 to 36500");
            }
        } else if (a.starts_with("-") && a != "-") {
            return usage("unknown option " + report::ForConsole(a));
        } else if (haveFolder) {
            return usage("one folder only");
        } else {
            folder = a;
            haveFolder = true;
        }
    }
    if (!haveFolder || folder.empty()) return usage("no folder given");

    auto entries = platform::ListFolder(folder);
    if (!entries) return cannot("cannot read the folder " + report::ForConsole(folder) + ": " + entries.error().text);
    std::sort(entries->begin(), entries->end(), [](const auto& a, const auto& b) { return a.name < b.name; });

    std::vector<report::HostFile> files;
    std::string bytes;
    for (const platform::FolderEntry& e : *entries) {
        const std::string_view host = report::HostOf(e.name);
        if (host.empty()) continue;
        report::HostFile file{std::string(host), e.modified, document::Identity{}};
        if (!e.regularFile) {
            file.identity = std::unexpected(base::Error{"not a plain file (a link, folder or device)"});
        } else if (auto err = platform::ReadPlainFile(folder, e.name, document::kMaxDocumentSize, bytes)) {
            file.identity = std::unexpected(base::Error{"cannot read it: " + err->text});
        } else {
            file.identity = document::ReadDocument(bytes);
        }
        files.push_back(std::move(file));
    }

    if (!csvPath.empty()) {
        // UTF-8 on every system, whatever the code page.
        const std::filesystem::path path(std::u8string(csvPath.begin(), csvPath.end()));
        std::ofstream csv(path, std::ios::binary | std::ios::trunc);
        if (csv) {
            csv << report::CsvHeader();
            for (const report::HostFile& f : files) csv << report::CsvRow(f);
            csv.close();
        }
        if (!csv) return cannot("cannot write " + report::ForConsole(csvPath));
    }

    const auto findings = report::Findings(files, static_cast<std::int64_t>(std::time(nullptr)), days);
    std::string out;
    for (const report::Finding& f : findings) out += report::FindingLine(f, files, days) + "\n";
    out += std::to_string(files.size()) + (files.size() == 1 ? " host, " : " hosts, ") +
           std::to_string(findings.size()) + (findings.size() == 1 ? " finding\n" : " findings\n");
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) return kCannot;
    return findings.empty() ? 0 : kFindings;
}
