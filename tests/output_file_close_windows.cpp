#include <windows.h>

#include "output_file_close.h"

namespace testutil {

void closeOutputFile(collection::OutputFile file) { CloseHandle(reinterpret_cast<HANDLE>(file.handle)); }

}  // namespace testutil
