// libFuzzer entry point of compressed input: every input is decompressed as
// the application decompresses it and the text read as by fuzz_reader (see
// support/reader_harness.h).

#include "fuzz/fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzz::runOrAbort(fuzz::runCompressedHarness, "compressed", data, size);
}
