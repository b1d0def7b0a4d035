#pragma once

namespace collection {

// One collection run: queries the host, prints what went wrong, writes
// "collection.txt" and returns the exit status (0 or 1).
int collectionRun();

}  // namespace collection
