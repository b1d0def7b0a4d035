#pragma once

// Work over many items on a fixed number of threads.

#include <cstddef>
#include <functional>

namespace base {

// Calls `work(item, worker)` once for each item in [0, count), on at most
// `threads` threads at once; `worker` (below `threads`) names the thread, so
// that each can keep a buffer of its own. Items are handed out in order, one
// at a time, to whichever thread is free. When the system gives fewer
// threads, the ones it gives (the calling thread at least) do all the work.
// Returns when every item is done.
void ForEachInParallel(std::size_t count, unsigned threads,
                       const std::function<void(std::size_t item, unsigned worker)>& work);

}  // namespace base
