#pragma once

#include <string_view>

#include "platform/console.h"

namespace collection {

// Where a message goes: standard output, or a test's recorder.
using MessagePrinter = void (*)(std::string_view text);

// Runs `body` and returns its exit status. Whatever still escapes it (memory
// that runs out outside a query's reading and decoding, say) ends the run with
// one message through `print`, "failed to collect host information: " and the
// reason, and status 1: never std::terminate.
int guardedRun(int (*body)(), MessagePrinter print = platform::PrintMessage) noexcept;

}  // namespace collection
