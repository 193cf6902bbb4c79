// libFuzzer entry point of the input readers: every input is read twice in
// the format its first character names and searched with a small conflict
// budget (see support/reader_harness.h).

#include "fuzz/fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzz::runOrAbort(fuzz::runReaderHarness, "reader", data, size);
}
