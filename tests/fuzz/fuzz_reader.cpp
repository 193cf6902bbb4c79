// libFuzzer entry point of the input readers: every input goes through the
// reader harness, which reads it twice and searches it with a small
// conflict budget. A finding of the harness, and any exception that is not
// a rejection of the input, aborts so that libFuzzer keeps the input.

#include "support/reader_harness.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const fuzz::Report r = fuzz::runReaderHarness(data, size);
        if (!r.finding.empty()) {
            std::fprintf(stderr, "reader harness finding: %s\n", r.finding.c_str());
            std::abort();
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "reader harness: unexpected exception: %s\n", e.what());
        std::abort();
    }
    return 0;
}
