#pragma once

#include "cmd/collection/output_file.h"

namespace testutil {

// The program leaves its output file to the process exit; tests close it so
// that the temporary directory can go.
void closeOutputFile(collection::OutputFile file);

}  // namespace testutil
