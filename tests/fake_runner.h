#pragma once

// A scripted ProgramRunner: answers each call with the next reply and records
// what it was asked to run.

#include <deque>
#include <string>
#include <vector>

#include "platform/process.h"

namespace hostinfo::fakes {

struct Call {
    std::string program;
    std::vector<std::string> args;
};

struct FakeRunner {
    std::deque<std::expected<std::string, base::Error>> replies;
    std::vector<Call> calls;

    platform::ProgramRunner runner() {
        return [this](std::string_view program,
                      std::span<const std::string> args) -> std::expected<std::string, base::Error> {
            calls.push_back({std::string(program), {args.begin(), args.end()}});
            if (replies.empty()) return std::unexpected(base::Error{"no scripted reply"});
            auto reply = std::move(replies.front());
            replies.pop_front();
            return reply;
        };
    }
};

inline std::expected<std::string, base::Error> failed(std::string text) {
    return std::unexpected(base::Error{std::move(text)});
}

}  // namespace hostinfo::fakes
