#ifndef CORVANE_TESTS_FUZZ_ENTRY_H
#define CORVANE_TESTS_FUZZ_ENTRY_H

// The body of every libFuzzer entry point: the input goes through one
// harness of support/reader_harness.h. A finding of the harness, and any
// exception that is not a rejection of the input, aborts so that libFuzzer
// keeps the input.

#include "support/reader_harness.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace fuzz {

inline int runOrAbort(Harness harness, const char* name, const std::uint8_t* data,
                      std::size_t size) {
    try {
        const Report r = harness(data, size);
        if (!r.finding.empty()) {
            std::fprintf(stderr, "%s harness finding: %s\n", name, r.finding.c_str());
            std::abort();
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s harness: unexpected exception: %s\n", name, e.what());
        std::abort();
    }
    return 0;
}

} // namespace fuzz

#endif
