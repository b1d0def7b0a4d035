#pragma once

// What the stand-in powershell asks of the operating system.

#include <string>
#include <vector>

// Puts standard output in binary mode, so bytes are written as they are (no
// LF to CR LF translation on Windows).
void setBinaryStdout();

// Sets the console's output and input code pages to UTF-8 (65001), as Windows
// PowerShell does when told to write UTF-8. Nothing on POSIX.
void setConsoleCodePagesToUtf8();

// The folder of the stand-in's own executable.
std::string standinFolder();

// Every NAME=value of the stand-in's environment.
std::vector<std::string> environmentEntries();
