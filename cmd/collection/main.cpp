#include "cmd/collection/run.h"

// The command takes no arguments; any that are given are ignored.
int main() { return collection::collectionRun(); }
