#pragma once

// The two queries, exactly as they are passed to the Windows PowerShell host.

#include <array>
#include <string>

namespace hostinfo {

inline constexpr const char* kPowerShell = "powershell";

inline const std::array<std::string, 6> kAdapterQueryArgs = {
    "-NoProfile",
    "-ExecutionPolicy",
    "ByPass",
    "-Command",
    "[Console]::OutputEncoding = [System.Text.Encoding]::UTF8;",
    "Get-NetAdapter | Select-Object Name, InterfaceDescription,MacAddress,PnPDeviceID | ConvertTo-Json",
};

inline const std::array<std::string, 1> kUuidQueryArgs = {
    "Get-CimInstance -ClassName Win32_ComputerSystemProduct | Select-Object -ExpandProperty UUID",
};

}  // namespace hostinfo
