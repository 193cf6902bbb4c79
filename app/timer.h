#ifndef APP_TIMER_H
#define APP_TIMER_H

// The CPU-time timer of the run's phases and of the summary's time line.

#include <cstdint>

namespace Brelt {

// Accumulates the process's CPU time (user plus system) over start/stop pairs.
class Timer {
public:
    Timer() : startStamp(0), lapTicks(0), totalTicks(0) {}

    void start() { startStamp = clockStamp(); }
    // Ends the lap begun by start and adds it to the total.
    void stop() {
        lapTicks = clockStamp() - startStamp;
        totalTicks += lapTicks;
    }
    // Seconds of the last lap and of all laps.
    double lap() const { return double(lapTicks) / double(ticksPerSec()); }
    double total() const { return double(totalTicks) / double(ticksPerSec()); }

    // CPU time of the process in clock ticks.
    static uint64_t clockStamp();
    static uint64_t ticksPerSec();

private:
    uint64_t startStamp;
    uint64_t lapTicks;
    uint64_t totalTicks;
};

} // namespace Brelt

#endif
