#include "hostinfo/adapters.h"

#include <new>

#include "hostinfo/adapter_json.h"
#include "hostinfo/hostinfo.h"
#include "hostinfo/queries.h"
#include "platform/system_message.h"

namespace hostinfo {

namespace {

// Runs the adapter query and decodes its output with `decode`, prefixing
// either failure the same way. Memory that runs out while decoding, for the
// records or for what the caller keeps of them, fails the decode with the
// system's text for it, as bad input would.
template <typename Decode>
auto queryAdapters(const platform::ProgramRunner& run, Decode decode) -> decltype(decode(std::string_view())) {
    auto output = run(kPowerShell, adapterQueryArgs());
    if (!output) {
        return std::unexpected(
            base::Error{"[getWindowsInterfaces]: failed to get interface information: " + output.error().text});
    }
    auto decoded = [&]() -> decltype(decode(std::string_view())) {
        try {
            return decode(*output);
        } catch (const std::bad_alloc&) {
            return std::unexpected(base::Error{platform::OutOfMemoryMessage()});
        }
    }();
    if (!decoded) {
        return std::unexpected(
            base::Error{"[getWindowsInterfaces]: failed to Unmarshal json: " + decoded.error().text});
    }
    return decoded;
}

}  // namespace

std::expected<AdapterList, base::Error> GetWindowsInterfaces(const platform::ProgramRunner& run) {
    return queryAdapters(run, [](std::string_view json) { return decodeAdapterList(json); });
}

std::optional<base::Error> forEachWindowsInterface(const AdapterVisitor& visit, const platform::ProgramRunner& run) {
    auto done = queryAdapters(run, [&](std::string_view json) { return decodeAdapters(json, visit); });
    if (!done) return std::move(done.error());
    return std::nullopt;
}

}  // namespace hostinfo
