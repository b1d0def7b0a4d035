#pragma once

// The two queries, exactly as they are passed to the Windows PowerShell host.

#include <array>
#include <string>

namespace hostinfo {

inline constexpr const char* kPowerShell = "powershell";

// The lists are built on first use, inside the run, so that memory running
// out while they are built is the run's failure like any other, not an
// exception before main.
inline const std::array<std::string, 6>& adapterQueryArgs() {
    static const std::array<std::string, 6> args = {
        "-NoProfile",
        "-ExecutionPolicy",
        "ByPass",
        "-Command",
        "[Console]::OutputEncoding = [System.Text.Encoding]::UTF8;",
        "Get-NetAdapter | Select-Object Name, InterfaceDescription,MacAddress,PnPDeviceID | ConvertTo-Json",
    };
    return args;
}

inline const std::array<std::string, 1>& uuidQueryArgs() {
    static const std::array<std::string, 1> args = {
        "Get-CimInstance -ClassName Win32_ComputerSystemProduct | Select-Object -ExpandProperty UUID",
    };
    return args;
}

}  // namespace hostinfo
