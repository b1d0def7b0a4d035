#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#include "cmd/collection/guarded_run.h"
#include "platform/system_message.h"

namespace collection {
namespace {

std::string printed;
void record(std::string_view text) { printed += text; }

// What still escapes a run ends it with one message and status 1.
TEST(GuardedRun, WhatEscapesIsOneMessageAndStatusOne) {
    struct Case {
        const char* name;
        int (*body)();
        int status;
        std::string message;
    };
    const std::string prefix = "failed to collect host information: ";
    const Case cases[] = {
        {"success", [] { return 0; }, 0, ""},
        {"an ordinary failure", [] { return 1; }, 1, ""},
        {"memory ran out", []() -> int { throw std::bad_alloc(); }, 1, prefix + platform::OutOfMemoryMessage()},
        {"another exception", []() -> int { throw std::length_error("too long"); }, 1, prefix + "too long"},
        {"not an exception class", []() -> int { throw 42; }, 1, prefix + "unknown error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        printed.clear();
        const int status = guardedRun(c.body, record);
        EXPECT_EQ(printed, c.message);
        EXPECT_EQ(status, c.status);
    }
}

}  // namespace
}  // namespace collection
