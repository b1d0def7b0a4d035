#pragma once

// Values under HKEY_LOCAL_MACHINE, in the 64-bit view whatever the
// program's own: where the package keeps the drop share and collection-task
// its record of each run.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/error.h"

namespace platform {

// REG_SZ, REG_DWORD or REG_MULTI_SZ (its strings in order; none is empty).
using RegistryData = std::variant<std::string, std::uint32_t, std::vector<std::string>>;

struct RegistryValue {
    std::string name;
    RegistryData data;
};

// The REG_SZ value `name` of HKLM\`key`; nothing when the key or the value
// is not there. Failure: "read HKLM\<key>\<name>: " and "is not a REG_SZ
// value", "is not text" (UTF-16 that does not convert), or the system's
// message.
std::expected<std::optional<std::string>, base::Error> ReadMachineText(std::string_view key, std::string_view name);

// The value `name` of HKLM\`key`, of one of RegistryData's types; nothing
// when the key or the value is not there. Failure: "read HKLM\<key>\<name>: "
// and "is not a REG_SZ, REG_DWORD or REG_MULTI_SZ value", "is not text", or
// the system's message; a value of another type is of kind kRefused.
std::expected<std::optional<RegistryData>, base::Error> ReadMachineValue(std::string_view key, std::string_view name);

// Writes `values` under HKLM\`key`, creating the key, and deletes each of
// `absent` that is there. Failure: "write HKLM\<key>: <system message>".
std::optional<base::Error> WriteMachineValues(std::string_view key, std::span<const RegistryValue> values,
                                              std::span<const std::string_view> absent);

}  // namespace platform
