// collection-task: what the daily task runs as SYSTEM, and the steps the
// package runs at install and removal.
#include <string>
#include <vector>

#include "cmd/collection-task/task.h"
#include "platform/arguments.h"
#include "platform/console.h"
#include "platform/startup.h"

int main(int argc, char** argv) {
    platform::LoadLibrariesFromSystemOnly();
    const std::vector<std::string> args = platform::Arguments(argc, argv);
    if (args.empty()) return task::DailyRun();
    if (args.size() == 1) {
        if (args[0] == "--summary") return task::Summary();
        if (args[0] == "--check-share") return task::CheckShare();
        if (args[0] == "--prepare-data-folder") return task::PrepareDataFolder();
        if (args[0] == "--delete-task") return task::DeleteTask();
    }
    platform::PrintMessage(
        "usage: collection-task [--summary | --check-share | --prepare-data-folder | --delete-task]");
    return 2;
}
