// libFuzzer entry point of the pseudo-Boolean path: every input is read as
// an OPB problem and searched, small ones optimized against brute force
// (see support/reader_harness.h).

#include "fuzz/fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzz::runOrAbort(fuzz::runOpbHarness, "opb", data, size);
}
