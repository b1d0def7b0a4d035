#include "cmd/collection/guarded_run.h"
#include "cmd/collection/run.h"
#include "platform/process.h"
#include "platform/startup.h"

// The command takes no arguments; any that are given are ignored.
int main() {
    platform::LoadLibrariesFromSystemOnly();
    return collection::guardedRun([] { return collection::collectionRun(platform::RunProgram); });
}
