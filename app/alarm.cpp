// The alarm of the time limit, over POSIX alarm and SIGALRM.

#include "alarm.h"

#include <csignal>
#include <unistd.h>

namespace Brelt {

int setAlarm(unsigned seconds) {
    alarm(seconds);
    return 1;
}

void setAlarmHandler(AlarmHandler h) { std::signal(SIGALRM, h); }

} // namespace Brelt
