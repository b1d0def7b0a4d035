#pragma once

#include "platform/process.h"

namespace collection {

// One collection run: queries the host through `run`, prints what went wrong,
// writes "collection.txt" and returns the exit status (0 or 1).
int collectionRun(const platform::ProgramRunner& run);

}  // namespace collection
