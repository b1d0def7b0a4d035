#include "cmd/collection/guarded_run.h"
#include "cmd/collection/run.h"

// The command takes no arguments; any that are given are ignored.
int main() { return collection::guardedRun(collection::collectionRun); }
