#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "standin_os.h"

void setBinaryStdout() { _setmode(_fileno(stdout), _O_BINARY); }

void setConsoleCodePagesToUtf8() {
    SetConsoleOutputCP(CP_UTF8);
    SetConsoleCP(CP_UTF8);
}
