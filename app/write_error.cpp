// Failed writes of the application's output. The engine prints nothing, so
// every write happens in app/; each block of output (a status line, a model,
// the result block, the lemma file) is checked once it is complete, and the
// first failure ends the run with its own exit code.

#include "write_error.h"

#include <cerrno>
#include <cstring>

namespace Brelt {

WriteError::WriteError(const std::string& name, int err)
    : std::runtime_error("writing " + name + ": " + std::strerror(err)) {}

int flushError(std::FILE* f) {
    if (std::fflush(f) == 0 && std::ferror(f) == 0) return 0;
    // errno holds the reason of the failed flush, or else, unless a later
    // call failed, that of the write that set the error flag.
    return errno != 0 ? errno : EIO;
}

} // namespace Brelt
