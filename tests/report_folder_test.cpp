// The report's reading of a folder and its writing, at their thresholds: a
// file over a thread's buffer, several at once, a file of many chunks, rows
// over a batch.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cmd/collection-report/chunked_output.h"
#include "cmd/collection-report/folder_reader.h"
#include "cmd/collection-report/report.h"
#include "document_text.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

// A document collection.exe could write, with the UUID ending in `n` and
// one adapter whose description makes the whole `size` bytes, when given.
std::string documentOf(int n, std::size_t size = 0) {
    char uuid[37];
    (void)std::snprintf(uuid, sizeof uuid, "1a2b3c4d-5e6f-4a1b-8c2d-%012d", n);
    const auto make = [&](std::size_t description) {
        document::jsonOut doc;
        doc.AllInterfaces = std::vector<hostinfo::WinNic>{
            hostinfo::WinNic("Ethernet", std::string(description, 'd'), "PCI\\VEN_8086", "02-1A-2B-3C-4D-5E")};
        doc.HostinfoValue = hostinfo::HostInfo{{"02:1a:2b:3c:4d:5e"}, uuid};
        doc.Version = "0123456789abcdef0123456789abcdef01234567";
        return document::encodeDocument(doc);
    };
    if (size == 0) return make(1);
    const std::size_t base = make(0).size();
    return make(size - base);
}

std::string uuidOf(const report::HostFile& f) {
    return f.identity ? f.identity->uuid : "bad: " + f.identity.error().text;
}

std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Rows in name order, the same whatever the number of threads; what is not
// a host's file is left out, a partial copy listed apart.
TEST(ReportFolder, RowsInNameOrderWhateverTheThreads) {
    testutil::TempDir dir;
    for (int i = 0; i < 40; ++i)
        testutil::writeFile(dir.path() / ("PC-" + std::to_string(100 + (i * 7) % 40) + ".txt"), documentOf(i));
    testutil::writeFile(dir.path() / "notes.md", "x");
    testutil::writeFile(dir.path() / ("PC-100.txt." + std::string(32, 'a') + ".partial"), "cut");
    std::vector<std::string> first;
    for (const unsigned threads : {1U, 3U, 8U}) {
        SCOPED_TRACE(threads);
        const auto folder = report::ReadFolder(dir.path().string(), threads);
        ASSERT_TRUE(folder.has_value()) << folder.error().text;
        ASSERT_EQ(folder->files.size(), 40u);
        EXPECT_EQ(folder->partials.size(), 1u);
        std::vector<std::string> rows;
        for (const auto& f : folder->files) rows.push_back(f.host + " " + uuidOf(f));
        EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end()));
        if (first.empty()) first = rows;
        EXPECT_EQ(rows, first);
    }
}

// A file up to a thread's buffer is read there; one a byte over is read
// again, whole, in the buffer the threads share.
TEST(ReportFolder, AFileOverTheThreadsBufferIsReadWhole) {
    testutil::TempDir dir;
    for (const auto& [name, size] :
         {std::pair{"at.txt", report::kThreadBuffer}, std::pair{"over.txt", report::kThreadBuffer + 1},
          std::pair{"far-over.txt", 3 * report::kThreadBuffer}}) {
        const std::string text = documentOf(static_cast<int>(size % 1000), size);
        ASSERT_EQ(text.size(), size);
        testutil::writeFile(dir.path() / name, text);
    }
    const auto folder = report::ReadFolder(dir.path().string(), 2);
    ASSERT_TRUE(folder.has_value());
    ASSERT_EQ(folder->files.size(), 3u);
    for (const auto& f : folder->files) EXPECT_TRUE(f.identity.has_value()) << f.host << ": " << uuidOf(f);
}

// Several large files met at once by several threads: each is read as
// itself, one at a time in the shared buffer.
TEST(ReportFolder, LargeFilesMetAtOnceAreEachReadAsThemselves) {
    testutil::TempDir dir;
    constexpr int kFiles = 8;
    for (int i = 0; i < kFiles; ++i) {
        testutil::writeFile(dir.path() / ("H" + std::to_string(i) + ".txt"),
                            documentOf(i, report::kThreadBuffer + 4096 * (i + 1)));
    }
    const auto folder = report::ReadFolder(dir.path().string(), 4);
    ASSERT_TRUE(folder.has_value());
    ASSERT_EQ(folder->files.size(), static_cast<std::size_t>(kFiles));
    for (int i = 0; i < kFiles; ++i) {
        char want[13];
        (void)std::snprintf(want, sizeof want, "%012d", i);
        EXPECT_EQ(uuidOf(folder->files[static_cast<std::size_t>(i)]), "1a2b3c4d-5e6f-4a1b-8c2d-" + std::string(want));
    }
}

TEST(ReportFolder, AFolderThatCannotBeRead) {
    const auto folder = report::ReadFolder("/nonexistent/folder", 1);
    ASSERT_FALSE(folder.has_value());
    EXPECT_TRUE(folder.error().text.starts_with("cannot read the folder /nonexistent/folder: ")) << folder.error().text;
}

TEST(ReportChunks, TheFileIsWhatWasPut) {
    testutil::TempDir dir;
    const fs::path path = dir.path() / "out.csv";
    std::string want;
    for (int i = 0; i < 20000; ++i) want += "row " + std::to_string(i) + "\n";
    const auto err = report::WriteFileInChunks(path.string(), [&](const report::Put& put) {
        for (std::size_t at = 0; at < want.size(); at += 7) put(std::string_view(want).substr(at, 7));
    });
    EXPECT_EQ(err, std::nullopt);
    EXPECT_TRUE(read(path) == want);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// Rows made on threads in batches of blocks come out in their order, past
// one batch and at its edges.
TEST(ReportPutInOrder, RowsInOrderPastABatch) {
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{255}, std::size_t{256},
                                    std::size_t{1024}, std::size_t{1025}, std::size_t{5000}}) {
        std::string want;
        for (std::size_t i = 0; i < count; ++i) want += std::to_string(i) + ",";
        for (const unsigned threads : {1U, 2U, 5U}) {
            SCOPED_TRACE(std::to_string(count) + " rows, " + std::to_string(threads) + " threads");
            std::string got;
            report::PutInOrder(
                count, threads, [](std::size_t i) { return std::to_string(i) + ","; },
                [&](std::string_view piece) { got += piece; });
            EXPECT_TRUE(got == want);
        }
    }
}

}  // namespace
