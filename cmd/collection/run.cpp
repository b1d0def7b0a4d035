#include "cmd/collection/run.h"

#include <memory>
#include <span>
#include <string>

#include "cmd/collection/version.h"
#include "document/writer.h"
#include "hostinfo/hostinfo.h"
#include "hostinfo/pci.h"
#include "platform/console.h"
#include "platform/output_file.h"

namespace collection {

namespace {

constexpr std::string_view kOutputName = "collection.txt";

// Writes collection.txt. The file is opened only once the document is known, so
// that a run that fails earlier leaves an existing one untouched, and only
// once everything the write needs is allocated: after the open (which
// truncates it) nothing is allocated, so memory running out cannot cut it
// short. The document goes straight into it through the buffer.
int writeOutput(const document::jsonOut& doc) {
    const std::unique_ptr<char[]> buffer(new char[document::kDocumentBufferSize]);
    platform::OutputFile file;
    const document::DocumentSink sink = [&](std::string_view bytes) {
        return platform::WriteAll(file, kOutputName, bytes);
    };

    auto opened = platform::CreateOutputFile(kOutputName);
    if (!opened) {
        platform::PrintMessage("failed to create output text: " + opened.error().text);
        return 1;
    }
    file = std::move(*opened);
    auto err = document::writeDocument(doc, std::span<char>(buffer.get(), document::kDocumentBufferSize), sink);
    // Closed and checked even after a failed write: a deferred write error
    // surfaces only here, and the first error is the one reported.
    auto closeErr = platform::CloseOutputFile(file, kOutputName);
    if (err || closeErr) {
        platform::PrintMessage("failed to write output: " + (err ? err->text : closeErr->text));
        return 1;
    }
    return 0;
}

}  // namespace

int collectionRun(const platform::ProgramRunner& run) {
    document::jsonOut doc;
    auto all = hostinfo::GetWindowsInterfaces(run);
    if (!all) {
        platform::PrintMessage("failed to get host interface: " + all.error().text);
        return 1;
    }
    doc.AllInterfaces = std::move(*all);
    doc.PciOnlyInterfaces = hostinfo::pciOnlyWinNic(doc.AllInterfaces, [](const base::Error& err) {
        platform::PrintMessage("failed to parse macaddress: " + err.text);
    });

    if (auto err = hostinfo::UpdateHardwareInfo(run)) {
        platform::PrintMessage("[warning] faild to update hardware informaiton: " + err->text);
    }
    auto host = hostinfo::GetHostInfo();
    if (!host) {
        platform::PrintMessage("failed to get hostinfo: " + host.error().text);
        return 1;
    }
    doc.HostinfoValue = std::move(*host);
    doc.Version = commitHash;

    // Everything the document holds is known now and is text that encodes
    // as it stands; what can still fail is the file, and writeOutput says so.
    return writeOutput(doc);
}

}  // namespace collection
