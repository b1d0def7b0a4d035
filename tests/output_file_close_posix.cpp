#include <unistd.h>

#include "output_file_close.h"

namespace testutil {

void closeOutputFile(collection::OutputFile file) { ::close(static_cast<int>(file.handle)); }

}  // namespace testutil
