#include "binary_stdout.h"

void setBinaryStdout() {}
