#ifndef CORVANE_TESTS_SAMPLE_SIZE_H
#define CORVANE_TESTS_SAMPLE_SIZE_H

// How many generated cases a differential test runs.

#include <algorithm>
#include <cstdlib>

namespace oracle {

// Release builds run releaseCount cases, builds with assertions (the
// sanitizer build among them) a quarter; the environment variable envName
// sets the count.
inline int sampleSize(const char* envName, int releaseCount) {
    if (const char* env = std::getenv(envName)) return std::max(1, std::atoi(env));
#ifdef NDEBUG
    return releaseCount;
#else
    return releaseCount / 4;
#endif
}

} // namespace oracle

#endif
