#include "standin_os.h"

void setBinaryStdout() {}

void setConsoleCodePagesToUtf8() {}
