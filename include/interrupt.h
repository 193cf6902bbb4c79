#ifndef BRELT_INTERRUPT_H
#define BRELT_INTERRUPT_H

// The request to stop that signal handlers set and the engine polls.

#include <csignal>
#include <cstdint>
#include <exception>

namespace Brelt {

// The one asynchronous request the engine honours: stop as soon as possible.
//
// A signal handler sets the flag; it may do nothing else that is not
// async-signal-safe. The search (at each decision and conflict), the
// enumerators (between models), the readers (at each input block), the SAT
// preprocessor (between steps), the local-search walk (every 1024 flips) and
// vivification (between clauses) poll it at points where their state is
// consistent and stop there, so that the caller can report a partial result
// from its ordinary flow of control. The preprocessing of a logic program
// (rule transformation, equivalence preprocessing, translation, components
// and the unfounded-set check) polls it per pass and every few thousand
// nodes and throws Interrupted. Where the solver is at hand, the poll is
// Solver::stopRequested, which also asks a stop callback of the program
// that embeds the solver.
extern volatile std::sig_atomic_t interruptFlag_g;

inline bool interruptRequested() { return interruptFlag_g != 0; }
// Async-signal-safe.
inline void requestInterrupt() { interruptFlag_g = 1; }

// Thrown by a reader that noticed the request in the middle of its input,
// and by the preprocessing of a logic program: there is no partial problem
// to continue with. The solver may then hold part of the problem, which it
// can still release and report statistics on, but not search.
class Interrupted : public std::exception {
public:
    const char* what() const noexcept override { return "interrupted"; }
};

// A safe point of a step that cannot stop halfway with a usable result.
inline void throwIfInterrupted() {
    if (interruptRequested()) throw Interrupted();
}
// The safe point of a loop over nodes, looked at in every 4096th step only,
// so that it costs nothing measurable in a loop over millions of nodes; 4096
// nodes take well under a millisecond, so the request is still seen at once.
inline void throwIfInterrupted(std::uint32_t step) {
    if ((step & 4095u) == 0) throwIfInterrupted();
}

} // namespace Brelt

#endif
