// The CPU-time timer of the run's phases, over POSIX times.

#include "timer.h"

#include <sys/times.h>
#include <unistd.h>

namespace Brelt {

uint64_t Timer::clockStamp() {
    struct tms t;
    times(&t);
    return uint64_t(t.tms_utime) + uint64_t(t.tms_stime);
}

uint64_t Timer::ticksPerSec() {
    static const uint64_t ticks = uint64_t(sysconf(_SC_CLK_TCK));
    return ticks;
}

} // namespace Brelt
