#pragma once

namespace collection {

// The revision the program was built from, fixed at build time.
extern const char* const commitHash;

}  // namespace collection
