// The floor for a whole collection run: the three queries started one after
// another through the same process runner, and nothing else.
#include "hostinfo/queries.h"
#include "platform/process.h"

int main() {
    for (int call = 0; call < 3; ++call) {
        const auto out = call == 1 ? platform::RunProgram(hostinfo::kPowerShell, hostinfo::uuidQueryArgs())
                                   : platform::RunProgram(hostinfo::kPowerShell, hostinfo::adapterQueryArgs());
        if (!out) return 1;
    }
    return 0;
}
