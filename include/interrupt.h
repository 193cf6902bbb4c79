#ifndef BRELT_INTERRUPT_H
#define BRELT_INTERRUPT_H

// The request to stop that signal handlers set and the engine polls.

#include <csignal>
#include <exception>

namespace Brelt {

// The one asynchronous request the engine honours: stop as soon as possible.
//
// A signal handler sets the flag; it may do nothing else that is not
// async-signal-safe. The search (at each decision and conflict), the
// enumerators (between models), the readers (at each input block) and the SAT
// preprocessor (between steps) poll it at points where their state is
// consistent and stop there, so that the caller can report a partial result
// from its ordinary flow of control.
extern volatile std::sig_atomic_t interruptFlag_g;

inline bool interruptRequested() { return interruptFlag_g != 0; }
// Async-signal-safe.
inline void requestInterrupt() { interruptFlag_g = 1; }

// Thrown by a reader that noticed the request in the middle of its input:
// there is no partial problem to continue with.
class Interrupted : public std::exception {
public:
    const char* what() const noexcept override { return "interrupted"; }
};

} // namespace Brelt

#endif
