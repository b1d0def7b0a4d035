#pragma once

namespace platform {

// Gives the calling thread a file descriptor table of its own, a copy of
// the one it shared, once per thread; after it, descriptors the thread
// opens are its own, and must be used and closed by it alone. Threads that
// each open and close many files (the report's readers) then no longer
// contend for the one table's lock: on Linux, 100,000 small files on 15
// threads took 0.35 s with a shared table and 0.21 s with one a thread
// (bench/README.md). Where the system has no such call, nothing.
void OwnFileTableForThisThread();

}  // namespace platform
