#pragma once

// Link-time doubles of Windows calls: GNU ld's --wrap of a function's import
// pointer (-Wl,--wrap=__imp_<name>, see tests/CMakeLists.txt) sends the code
// under test to WRAP(name), a pointer the test defines, while REAL(name) is
// the system's function.
#define REAL(name) __real___imp_##name
#define WRAP(name) __wrap___imp_##name
