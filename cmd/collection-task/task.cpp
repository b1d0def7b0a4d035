#include "cmd/collection-task/task.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/iso_time.h"
#include "cmd/collection-task/data_folder_rules.h"
#include "cmd/collection-task/rules.h"
#include "document/reader.h"
#include "document/summary.h"
#include "hostinfo/mac.h"
#include "platform/child.h"
#include "platform/console.h"
#include "platform/data_folder.h"
#include "platform/host.h"
#include "platform/output_file.h"
#include "platform/registry.h"

namespace task {

namespace {

constexpr int kCannotStart = 2;
constexpr int kPushFailed = 3;
constexpr std::string_view kKey = "Software\\collection";
constexpr std::string_view kRecordName = "collection.txt";
// The run's own TEMP and TMP, inside the data folder.
constexpr std::string_view kTempName = "temp";
// The record keeps the first line of what the run printed, no more.
constexpr std::size_t kMessageLimit = 1024;
// What the package's preparation of the data folder found and did: a few
// sentences, each with a path or two.
constexpr std::size_t kPrepareMessageLimit = 8192;

// What the run printed, as it printed it: collection.exe's output first,
// then this program's own messages, each without a line break, as
// collection.exe writes its own.
struct Output {
    std::string printed;
    void say(std::string_view text) {
        platform::PrintMessage(text);
        printed += text;
    }
};

struct Record {
    std::string time;
    std::optional<std::uint32_t> collectionStatus;  // none when it never ran
    std::string push = "skipped";                   // copied, none (no share), skipped, failed
    std::optional<document::Identity> identity;     // of the collection.txt the run wrote and checked
};

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// The package's data folder, as the rules say it is, for the platform's
// calls that make, check and read it.
const platform::DataFolderRules& dataFolderRules() {
    static const platform::DataFolderRules rules{kDataFolderSecurity, DataFolderSecurityRefusal, OwnerRefusal,
                                                 MovedAsideName};
    return rules;
}

// The share as the package keeps it, refused by the rule before anything is
// written.
std::expected<std::optional<std::string>, std::string> shareSetting() {
    auto read = platform::ReadMachineText(kKey, "Share");
    if (!read) return std::unexpected(read.error().text);
    std::optional<std::string>& share = *read;
    if (!share) return std::nullopt;
    if (auto why = ShareRefusal(*share)) return std::unexpected("the share " + quoted(*share) + " " + *why);
    return std::move(share);
}

// `bytes`, collection.txt as the run wrote it, to <share>\<host>.txt: under a
// name nobody else can have chosen (128 random bits, created exclusively),
// then renamed over the host's file. The failure's text.
std::optional<std::string> push(const std::string& share, const std::string& bytes) {
    auto host = platform::ComputerName();
    if (!host) return host.error().text;
    if (auto why = HostNameRefusal(*host)) return "the computer name " + quoted(*host) + " " + *why;
    // Every folder along a drive path held as itself until the copy is in.
    const auto folders = platform::HoldFolders(ShareFoldersAlong(share));
    if (!folders) return folders.error().text;
    const std::string target = HostFileOnShare(share, *host);
    const auto partial = PartialName(target, platform::RandomHex);
    if (!partial) return partial.error().text;
    auto pending = platform::CreatePendingFileNamed(target, *partial);
    if (!pending) return pending.error().text;
    if (auto err = platform::WriteAll(pending->file, target, bytes)) {
        platform::DiscardPendingFile(*pending);
        return err->text;
    }
    if (auto err = platform::CommitPendingFile(*pending)) return err->text;
    return std::nullopt;
}

// collection.exe in the held data folder, then the push. The run's status.
int run(Record& record, Output& out) {
    auto program = platform::ProgramFolder();
    auto windows = platform::WindowsFolder();
    auto programData = platform::ProgramDataFolder();
    for (const auto* found : {&program, &windows, &programData}) {
        if (!*found) {
            out.say("failed to start collection: " + found->error().text);
            return kCannotStart;
        }
    }
    const std::string dataFolder = *programData + "\\collection";
    // Held, and checked through the handle that holds it, before anything
    // runs in it: the package's folder, and a record only SYSTEM or
    // Administrators wrote.
    const auto held = platform::HoldDataFolder(dataFolder, dataFolderRules());
    if (!held) {
        out.say("failed to open the data folder: " + held.error().text);
        return kCannotStart;
    }
    if (auto err = platform::CheckRecord(dataFolder + "\\" + std::string(kRecordName), dataFolderRules())) {
        out.say("failed to open the data folder: " + err->text);
        return kCannotStart;
    }
    const std::string temp = dataFolder + "\\" + std::string(kTempName);
    if (auto err = platform::MakeTempFolder(temp, kDataFolderSecurity)) {
        out.say("failed to start collection: " + err->text);
        return kCannotStart;
    }
    const std::vector<std::string> environment = TaskEnvironment(*windows, temp);
    const auto ran = platform::RunChild(*program + "\\collection.exe", {}, environment, dataFolder);
    // Nothing PowerShell left there outlives the run.
    if (auto err = platform::RemoveTempFolder(temp)) out.say("failed to remove the temporary folder: " + err->text);
    if (!ran) {
        out.say("failed to start collection: " + ran.error().text);
        return kCannotStart;
    }
    if (!ran->output.empty()) out.say(ran->output);
    record.collectionStatus = ran->status;
    // A failed run copies nothing: the share keeps the last good file.
    if (ran->status != 0) return static_cast<int>(ran->status);
    // Read once, through a handle nobody may write through meanwhile, and
    // checked through it, then read as a document: the identity recorded
    // and the bytes pushed are those that were checked.
    const auto bytes = platform::ReadRecord(dataFolder + "\\" + std::string(kRecordName), document::kMaxDocumentSize,
                                            dataFolderRules());
    if (!bytes) {
        out.say("failed to read collection.txt: " + bytes.error().text);
        return kCannotStart;
    }
    auto identity = document::ReadDocument(*bytes);
    if (!identity) {
        out.say("failed to read collection.txt: " + dataFolder + "\\" + std::string(kRecordName) + ": " +
                identity.error().text);
        return kCannotStart;
    }
    record.identity = std::move(*identity);
    auto share = shareSetting();
    std::optional<std::string> failed;
    if (!share) {
        failed = share.error();
    } else if (!*share) {
        record.push = "none";
        return 0;
    } else {
        failed = push(**share, *bytes);
    }
    if (failed) {
        record.push = "failed";
        out.say("failed to copy to the share: " + *failed);
        return kPushFailed;
    }
    record.push = "copied";
    return 0;
}

// The run's record, where management tools look: the last run's time, its
// status, collection.exe's, the push's and the first line of its messages;
// after a run that ended with 0, the identity it found and its time. A
// failed run leaves those of the last good one.
std::optional<base::Error> keep(const Record& record, int status, const Output& out) {
    std::vector<platform::RegistryValue> values = {
        {"LastRunTime", record.time},
        {"LastRunStatus", static_cast<std::uint32_t>(status)},
        {"LastRunPush", record.push},
        {"LastRunMessage", FirstLine(out.printed, kMessageLimit)},
    };
    if (status == 0 && record.identity) {
        std::vector<std::string> macs;
        for (const hostinfo::MacOctets& mac : record.identity->macs) macs.push_back(hostinfo::CanonicalMac(mac));
        values.push_back({"Uuid", record.identity->uuid});
        values.push_back({"MacAddresses", std::move(macs)});
        values.push_back({"Version", record.identity->version});
        values.push_back({"LastSuccessTime", record.time});
    }
    std::vector<std::string_view> absent;
    if (record.collectionStatus) {
        values.push_back({"LastRunCollectionStatus", *record.collectionStatus});
    } else {
        absent.push_back("LastRunCollectionStatus");
    }
    return platform::WriteMachineValues(kKey, values, absent);
}

}  // namespace

int DailyRun() {
    Record record;
    record.time = platform::UtcTimeNow();
    Output out;
    const int status = run(record, out);
    // The record failing changes nothing of the run's outcome, which stands.
    if (auto err = keep(record, status, out)) platform::PrintMessage("failed to record the run: " + err->text);
    return status;
}

int Summary() {
    const auto read = [](std::string_view name) -> std::expected<std::optional<platform::RegistryData>, base::Error> {
        auto value = platform::ReadMachineValue(kKey, name);
        // A value of a type the task never writes is none of its own.
        if (!value && value.error().kind == base::ErrorKind::kRefused) return std::nullopt;
        return value;
    };
    RecordValues values;
    const std::pair<std::string_view, std::optional<platform::RegistryData>*> names[] = {
        {"Uuid", &values.uuid},
        {"MacAddresses", &values.macs},
        {"Version", &values.version},
        {"LastRunTime", &values.lastRunTime},
        {"LastRunStatus", &values.lastRunStatus},
        {"LastSuccessTime", &values.lastSuccessTime},
    };
    for (const auto& [name, into] : names) {
        auto value = read(name);
        if (!value) {
            platform::PrintMessage("failed to read the record: " + value.error().text);
            return 1;
        }
        *into = std::move(*value);
    }
    auto host = platform::ComputerName();
    if (!host) {
        platform::PrintMessage("failed to read the record: " + host.error().text);
        return 1;
    }
    const document::Summary summary = SummaryOf(*host, values);
    platform::PrintMessage(document::SummaryLine(summary) + "\r\n");
    const auto now = base::ParseIsoTime(platform::UtcTimeNow());
    return now && SummaryHealthy(summary, *now) ? 0 : 1;
}

int CheckShare() {
    auto share = shareSetting();
    if (share) return 0;
    platform::PrintMessage("failed to copy to the share: " + share.error());
    return kPushFailed;
}

int PrepareDataFolder() {
    const std::string time = platform::UtcTimeNow();
    auto programData = platform::ProgramDataFolder();
    if (!programData) {
        platform::PrintMessage("failed to prepare the data folder: " + programData.error().text);
        return kCannotStart;
    }
    const platform::Prepared prepared =
        platform::PrepareDataFolder(*programData + "\\collection", std::string(kRecordName), dataFolderRules());
    std::string said = prepared.done;
    if (prepared.failed) {
        said += (said.empty() ? "" : " ") + std::string("failed to prepare the data folder: ") + prepared.failed->text;
    }
    if (!said.empty()) platform::PrintMessage(said);
    // Where an administrator finds what was moved aside: an executable
    // custom action has no handle to write into the installer's log with.
    const std::vector<platform::RegistryValue> values = {
        {"LastPrepareTime", time},
        {"LastPrepareMessage", FirstLine(said, kPrepareMessageLimit)},
    };
    if (auto err = platform::WriteMachineValues(kKey, values, {})) {
        platform::PrintMessage("failed to record the preparation: " + err->text);
    }
    return prepared.failed ? kCannotStart : 0;
}

int DeleteTask() {
    auto program = platform::ProgramFolder();
    auto windows = platform::WindowsFolder();
    if (!program || !windows) {
        platform::PrintMessage("failed to delete the task: " + (program ? windows : program).error().text);
        return kCannotStart;
    }
    const std::string system32 = *windows + "\\System32";
    // schtasks.exe is given Windows' own temporary folder, as before the
    // run's own existed: the data folder may be gone by now.
    const std::vector<std::string> environment = TaskEnvironment(*windows, *windows + "\\Temp");
    const auto schtasks = [&](const std::vector<std::string>& args) {
        return platform::RunChild(system32 + "\\schtasks.exe", args, environment, system32);
    };
    // Registered first, its status ignored: a task deleted by hand is there
    // again, so the deletion's status says whether it is gone.
    (void)schtasks({"/Create", "/TN", "collection", "/XML", *program + "\\collection-task.xml", "/F"});
    const auto deleted = schtasks({"/Delete", "/TN", "collection", "/F"});
    if (!deleted) {
        platform::PrintMessage("failed to delete the task: " + deleted.error().text);
        return kCannotStart;
    }
    return static_cast<int>(deleted->status);
}

}  // namespace task
