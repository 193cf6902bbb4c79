// The interrupt flag, the one object a signal handler writes (interrupt.h).

#include "interrupt.h"

namespace Brelt {

volatile std::sig_atomic_t interruptFlag_g = 0;

} // namespace Brelt
