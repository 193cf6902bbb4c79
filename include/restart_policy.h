#ifndef BRELT_RESTART_POLICY_H
#define BRELT_RESTART_POLICY_H

// Restart policies: the conflict budgets of the restart sequence and the
// average-conflict-level helpers of the solve loop; the glue restarts and the
// search modes are Solver members defined beside them in restart_policy.cpp.

#include "literal.h"

#include <limits>

namespace Brelt {

struct SolveParams;
struct SolverStatistics;

// The conflict budgets of successive restart intervals.
//
// The base sequence is Luby (grow = 0), geometric (base * grow^idx), or
// inner-outer geometric: once base * grow^idx exceeds outer, idx starts
// again at 0 and outer grows by the factor grow. precycle repeats the
// current budget that many times before the sequence advances. After an
// interval whose average conflict level was low, lowFunction decides:
//   0  repeat the current budget (one precycle step is consumed)
//   1  step back: the limit at the present index, then idx - 1
//   2  linear, one step back: floor(base * (idx - 1) * grow)
//   3  linear, one step on:   floor(base * (idx + 1) * grow)
struct RestartSequence {
    // The budget of an interval that never restarts.
    static constexpr uint64 noRestarts = std::numeric_limits<uint64>::max();

    explicit RestartSequence(const SolveParams& p);

    // The limit at the present index; idx changes only in the inner-outer
    // reset. The maximum value when restarts are off (base = 0).
    uint64 next();
    // Budget of the first interval.
    uint64 firstBudget();
    // Budget of the interval following one whose ACL was low (or not).
    uint64 intervalBudget(bool low);
    // Starts the sequence again at its beginning (after a model).
    void reset();

    double grow;
    uint64 outer; // maximum value = no outer bound
    uint32 base;
    uint64 current; // the last limit computed
    uint32 idx;
    int pc; // precycle steps left
    int lowFunction;
};

// Average conflict level of the current restart interval:
// sumLevels / (conflicts - cflMark); not a number for an empty interval.
float intervalAcl(const SolverStatistics& st);
// True if the current interval's ACL is below aclFactor times the previous
// one; false when either side is not a number.
bool isLowInterval(const SolverStatistics& st, float aclFactor);
// Ends the current interval: its ACL becomes prevACL and the next one starts.
void closeInterval(SolverStatistics& st);

} // namespace Brelt

#endif
