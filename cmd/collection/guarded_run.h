#pragma once

namespace collection {

// Runs `body` and returns its exit status. Whatever still escapes it (memory
// that runs out outside a query's reading and decoding, say) ends the run with
// one message, "failed to collect host information: " and the reason, and
// status 1: never std::terminate.
int guardedRun(int (*body)()) noexcept;

}  // namespace collection
