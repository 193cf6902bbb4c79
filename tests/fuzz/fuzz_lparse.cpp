// libFuzzer entry point of the logic-program path: every input is read as
// a program in the numeric lparse format, preprocessed, translated with the
// unfounded-set check and searched (see support/reader_harness.h).

#include "fuzz/fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzz::runOrAbort(fuzz::runLparseHarness, "lparse", data, size);
}
