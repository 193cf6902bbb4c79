#ifndef APP_WRITE_ERROR_H
#define APP_WRITE_ERROR_H

// Output that could not be written: the exception main turns into exit code
// 74, and the check of a stream after each block of output.

#include <cstdio>
#include <stdexcept>
#include <string>

namespace Brelt {

// The exit code of a run whose output was lost: EX_IOERR of sysexits.h,
// which no result (10, 20, 0) and no other error (1, 127) uses.
constexpr int writeErrorExit_g = 74;

// Output that did not reach its destination. A run whose models, result or
// lemmas could not be written has failed, whatever it found; main reports
// the output and the system's reason and exits with writeErrorExit_g.
class WriteError : public std::runtime_error {
public:
    // name: "standard output" or a file name; err: the errno of the failed write.
    WriteError(const std::string& name, int err);
};

// Flushes f. Returns 0 if every write to f succeeded so far, else the errno of
// the failure (EIO if the system named none). The stream's error flag keeps a
// failure until it is cleared, so one check after a block of writes covers
// them all.
int flushError(std::FILE* f);

} // namespace Brelt

#endif
