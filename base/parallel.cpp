#include "base/parallel.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace base {

void ForEachInParallel(std::size_t count, unsigned threads,
                       const std::function<void(std::size_t item, unsigned worker)>& work) {
    std::atomic<std::size_t> next{0};
    const auto run = [&](unsigned worker) {
        for (std::size_t item = next.fetch_add(1); item < count; item = next.fetch_add(1)) work(item, worker);
    };
    const unsigned wanted =
        static_cast<unsigned>(std::min<std::size_t>(std::max(threads, 1U), std::max<std::size_t>(count, 1)));
    std::vector<std::thread> started;
    started.reserve(wanted - 1);
    for (unsigned worker = 1; worker < wanted; ++worker) {
        try {
            started.emplace_back(run, worker);
        } catch (const std::system_error&) {
            break;  // the threads already started and this one share the rest
        }
    }
    run(0);
    for (std::thread& t : started) t.join();
}

}  // namespace base
