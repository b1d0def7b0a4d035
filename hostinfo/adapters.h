#pragma once

// The adapter query for callers inside the package that only filter the list.

#include <optional>

#include "base/error.h"
#include "hostinfo/adapter_json.h"
#include "platform/process.h"

namespace hostinfo {

// The same query and errors as GetWindowsInterfaces, handing each adapter to
// `visit` as it is decoded, so that a caller that only filters the list never
// holds all of it.
std::optional<base::Error> forEachWindowsInterface(const AdapterVisitor& visit, const platform::ProgramRunner& run);

}  // namespace hostinfo
