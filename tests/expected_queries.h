#pragma once

// The two queries' argument lists as the tests and the stand-in powershell
// expect them, written out here once and apart from the command's own
// (hostinfo/queries.h): a change there fails the tests until it is made here
// too.

#include <string>
#include <vector>

namespace expected {

inline const std::vector<std::string> kAdapterQuery = {
    "-NoProfile",
    "-ExecutionPolicy",
    "ByPass",
    "-Command",
    "[Console]::OutputEncoding = [System.Text.Encoding]::UTF8;",
    "Get-NetAdapter | Select-Object Name, InterfaceDescription,MacAddress,PnPDeviceID | ConvertTo-Json",
};

inline const std::vector<std::string> kUuidQuery = {
    "Get-CimInstance -ClassName Win32_ComputerSystemProduct | Select-Object -ExpandProperty UUID",
};

}  // namespace expected
