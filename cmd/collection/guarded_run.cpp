#include "cmd/collection/guarded_run.h"

#include <exception>
#include <new>
#include <string>

#include "platform/system_message.h"

namespace collection {

int guardedRun(int (*body)(), MessagePrinter print) noexcept {
    try {
        return body();
    } catch (...) {
        // Printing needs memory too; when even that fails, the status still
        // tells.
        try {
            std::string reason = "unknown error";
            try {
                throw;
            } catch (const std::bad_alloc&) {
                reason = platform::OutOfMemoryMessage();
            } catch (const std::exception& e) {
                reason = e.what();
            } catch (...) {
            }
            print("failed to collect host information: " + reason);
        } catch (...) {
        }
        return 1;
    }
}

}  // namespace collection
