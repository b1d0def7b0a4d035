#include "hostinfo/adapter_json.h"
#include "hostinfo/hostinfo.h"
#include "hostinfo/queries.h"

namespace hostinfo {

std::expected<AdapterList, Error> GetWindowsInterfaces(const ProgramRunner& run) {
    auto output = run(kPowerShell, kAdapterQueryArgs);
    if (!output) {
        return std::unexpected(
            Error{"[getWindowsInterfaces]: failed to get interface information: " + output.error().text});
    }
    auto list = decodeAdapterList(*output);
    if (!list) {
        return std::unexpected(Error{"[getWindowsInterfaces]: failed to Unmarshal json: " + list.error().text});
    }
    return list;
}

}  // namespace hostinfo
