#ifndef APP_ALARM_H
#define APP_ALARM_H

// The alarm of the time limit, over POSIX alarm and SIGALRM.

namespace Brelt {

typedef void (*AlarmHandler)(int);

// Delivers SIGALRM after the given number of seconds; 0 cancels a pending
// alarm. Returns 1: a POSIX alarm cannot fail to be set.
int setAlarm(unsigned seconds);
// Installs h as the handler of SIGALRM.
void setAlarmHandler(AlarmHandler h);

} // namespace Brelt

#endif
