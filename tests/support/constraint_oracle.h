#ifndef CORVANE_TESTS_CONSTRAINT_ORACLE_H
#define CORVANE_TESTS_CONSTRAINT_ORACLE_H

// Brute-force judges of a solver's propagation against a condition given
// as a predicate over total assignments: bit v-1 of a mask is variable v.
// They share nothing with the solver except reading its assignment.

#include "support/cnf_oracle.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Brelt {
class Solver;
}

namespace oracle {

typedef std::function<bool(uint64_t)> Condition;

// Value of the DIMACS literal x under mask.
inline bool holds(int x, uint64_t mask) { return ((mask >> (std::abs(x) - 1)) & 1) == (x > 0); }

// The solver's state after a successful propagation, over variables
// 1..vars: some model of cond agrees with the assignment; no free variable
// is fixed by cond and the assignment (nothing was missed); and every
// assigned literal with a reason has reason literals that are true,
// assigned before it, and imply it together with cond (at level 0, cond
// alone implies it). Returns a
// description of the first violation, empty if there is none.
std::string checkPropagated(const Brelt::Solver& s, int vars, const Condition& cond);
// After a failed propagation: the conflict literals are true and no model of
// cond contains them all.
std::string checkConflict(const Brelt::Solver& s, int vars, const Condition& cond);
// Random decisions (each propagated and checked as above; a conflict undoes
// its level) and random backjumps, steps times in all.
std::string randomWalk(Brelt::Solver& s, Rng& rng, int vars, const Condition& cond, int steps);

// All models of cond over variables 1..vars, ascending.
std::vector<uint64_t> modelsOf(int vars, const Condition& cond);
// Every model the search of s reports when it enumerates them all, with a
// recording (record) or backtracking enumerator, with frequent restarts and,
// unless keepLearnts, learnt-nogood deletion; s must be loaded and not yet
// finished with endAddConstraints. Empty if that already fails.
std::vector<uint64_t> enumerateAll(Brelt::Solver& s, bool record, bool keepLearnts = false);

} // namespace oracle

#endif
