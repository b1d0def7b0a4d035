#include <new>

#include "hostinfo/adapter_json.h"
#include "hostinfo/hostinfo.h"
#include "hostinfo/queries.h"
#include "platform/system_message.h"

namespace hostinfo {

std::expected<AdapterList, base::Error> GetWindowsInterfaces(const platform::ProgramRunner& run) {
    auto output = run(kPowerShell, adapterQueryArgs());
    if (!output) {
        return std::unexpected(
            base::Error{"[getWindowsInterfaces]: failed to get interface information: " + output.error().text});
    }
    // Memory that runs out while the records are decoded fails the decode
    // with the system's text for it, as bad input would.
    auto list = [&]() -> std::expected<AdapterList, base::Error> {
        try {
            return decodeAdapterList(*output);
        } catch (const std::bad_alloc&) {
            return std::unexpected(base::Error{platform::OutOfMemoryMessage()});
        }
    }();
    if (!list) {
        return std::unexpected(base::Error{"[getWindowsInterfaces]: failed to Unmarshal json: " + list.error().text});
    }
    return list;
}

}  // namespace hostinfo
