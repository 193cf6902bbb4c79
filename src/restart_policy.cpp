// Restart policies: when one search interval ends and the next begins.
//
// A restart undoes every decision but keeps the learnt nogoods, the
// heuristic's scores and, with progress saving, the phases, so that the
// search resumes with all it has learnt and can leave an early choice that
// the heuristic would otherwise keep building on. Two families of policies decide when.
// - The restart sequence gives each call of search a conflict budget: Luby,
//   geometric or inner-outer geometric, repeated during precycling, and
//   steered by the average conflict level (ACL) of the interval. When that
//   fell below a factor times the ACL of the interval before, the search
//   went shallower, and the low function picks the next budget in place of
//   the plain advance. The solve loop asks for a budget between two calls.
// - Glue restarts compare a fast with a slow moving average of the glue of
//   the learnt nogoods, updated at every conflict: recent conflicts that
//   learn nogoods of more levels than usual end the interval early. A trail
//   much longer than its average postpones that, since the search may be
//   close to a model.
// - Search modes alternate focused phases, which restart by the two
//   policies above, with stable phases, which restart only by a Luby
//   sequence of a large unit and let VSIDS forget more slowly. Frequent
//   restarts leave bad early choices quickly, which pays on unsatisfiable
//   problems; long stable runs dig deeper into one region, which finds
//   models. Each phase is longer than the one before, and a restart marks
//   every switch.
// restartDue, asked after every resolved conflict, joins them. With trail
// reuse a restart keeps the decisions the heuristic would take again right
// away: those it ranks above the variable it would decide next.

#include "restart_policy.h"

#include "heuristics.h"
#include "solve_algorithms.h"
#include "solver.h"

#include <algorithm>
#include <cmath>

namespace Brelt {

namespace {
// Converts a non-negative limit to uint64, saturating instead of overflowing.
uint64 toLimit(double x) {
    return x >= 18446744073709551615.0 ? RestartSequence::noRestarts : static_cast<uint64>(x);
}

// The Luby sequence 1, 1, 2, 1, 1, 2, 4, 1, ... for x = 1, 2, 3, ...:
// with k = floor(log2 x), x = 2^(k+1) - 1 ends a block of value 2^k;
// every other x repeats the sequence from its beginning.
uint32 luby(uint32 x) {
    for (;;) {
        uint32 k = 0;
        while ((uint64(x) >> (k + 1)) != 0) ++k;
        uint64 pk = uint64(1) << k;
        if (uint64(x) == 2 * pk - 1) return static_cast<uint32>(pk);
        x = static_cast<uint32>(x - pk + 1);
    }
}

// One step of precycling: true while the current budget is still repeated.
// Only the sign of the counter matters, so it stops at 0.
bool precycleStep(int& pc) {
    if (pc <= 0) return false;
    --pc;
    return true;
}
} // namespace

// ----------------------------------------------------------- RestartSequence

RestartSequence::RestartSequence(const SolveParams& p)
    : grow(p.restartInc), outer(p.restartOuter != 0 ? p.restartOuter : noRestarts),
      base(p.restartBase), current(p.restartBase), idx(0), pc(p.precycle),
      lowFunction(p.lowFunction) {}

uint64 RestartSequence::next() {
    if (base == 0) return noRestarts;
    if (grow == 0.0) return uint32(base * luby(idx + 1));
    uint64 lim = toLimit(std::floor(base * std::pow(grow, double(idx))));
    if (lim <= outer) return lim;
    idx = 0;
    outer = toLimit(std::floor(double(outer) * grow));
    return base;
}

uint64 RestartSequence::firstBudget() {
    if (precycleStep(pc)) return base;
    current = next();
    ++idx;
    return current;
}

uint64 RestartSequence::intervalBudget(bool low) {
    if (low) {
        switch (lowFunction) {
        case 1:
            if (precycleStep(pc)) return current;
            current = next();
            if (idx != 0) --idx;
            return current;
        case 2:
            if (idx > 1) --idx;
            current = toLimit(std::floor(double(uint32(base * idx)) * grow));
            return current;
        case 3:
            ++idx;
            current = toLimit(std::floor(double(uint32(base * idx)) * grow));
            return current;
        default:
            precycleStep(pc);
            return current;
        }
    }
    if (precycleStep(pc)) return current;
    current = next();
    ++idx;
    return current;
}

void RestartSequence::reset() {
    idx = 0;
    current = base;
}

float intervalAcl(const SolverStatistics& st) {
    // The interval length in 32-bit arithmetic matches cflMark, which holds
    // the low 32 bits of the conflict count.
    uint32 n = uint32(st.conflicts) - st.cflMark;
    return float(st.sumLevels) / float(n);
}

bool isLowInterval(const SolverStatistics& st, float aclFactor) {
    return st.prevACL * aclFactor > intervalAcl(st);
}

void closeInterval(SolverStatistics& st) {
    st.prevACL = intervalAcl(st);
    st.sumLevels = 0;
    st.cflMark = uint32(st.conflicts);
}

// ---------------------------------------------------- restarts within search

// Without local restarts maxConflicts counts down the conflicts left in the
// interval; with them, the interval ends once the conflicts since the current
// decision level was opened exceed it.
// In a stable phase the Luby restarts replace both.
bool Solver::restartDue(uint64& maxConflicts, bool localR) {
    bool restart =
        localR
            ? static_cast<uint32>(stats.conflicts) - (*levConflicts)[decisionLevel()] > maxConflicts
            : --maxConflicts == 0;
    if (strategies.modeFirst == 0) return restart || glueRestartDue();
    if (modeSwitchDue()) return true;
    return stableMode() ? stableRestartDue() : restart || glueRestartDue();
}

// The first call of a solve opens the first focused phase, which ends once
// the solve has seen modeFirst conflicts.
bool Solver::modeSwitchDue() {
    SearchModes& m = stats.modes;
    if (m.phaseLength == 0) m.phaseEnd = m.phaseLength = strategies.modeFirst;
    if (stats.conflicts < m.phaseEnd) return false;
    m.phaseLength = std::max(m.phaseLength, toLimit(double(m.phaseLength) * strategies.modeGrowth));
    m.phaseEnd =
        stats.conflicts + std::min(m.phaseLength, RestartSequence::noRestarts - stats.conflicts);
    m.stable = !m.stable;
    ++m.switches;
    if (m.stable) scheduleStableRestart();
    return true;
}

// Luby's sequence continues where the previous stable phase left it.
void Solver::scheduleStableRestart() {
    SearchModes& m = stats.modes;
    m.restartAt = stats.conflicts + uint64(strategies.stableBase) * luby(m.stableRestarts + 1);
}

bool Solver::stableRestartDue() {
    if (stats.conflicts < stats.modes.restartAt) return false;
    ++stats.modes.stableRestarts;
    scheduleStableRestart();
    return true;
}

uint32 Solver::restartLevel() {
    return strategies.reuseTrail ? strategies.heuristic->reusableLevel(*this) : 0;
}

// Restart policy by glue: a fast average above margin times the slow one
// means the recent conflicts learn worse nogoods than usual. At least 50
// conflicts separate two restarts.
void Solver::updateGlueAverages(uint32 glue, uint32 trailSize) {
    if (strategies.restartMargin <= 0.0) return;
    SolverStatistics& st = stats;
    // A trail much longer than usual suggests that the search is close to a
    // model: the next restart waits for another 50 conflicts.
    if (strategies.blockFactor > 0.0 && st.conflicts > 10000 &&
        double(trailSize) > strategies.blockFactor * st.trailSlow.value) {
        st.blockMark = uint32(st.conflicts);
    }
    st.trailSlow.add(trailSize, 1.0 / 4096);
    st.glueFast.add(glue, 1.0 / 32);
    st.glueSlow.add(glue, 1.0 / 16384);
}

bool Solver::glueRestartDue() const {
    const uint32 now = uint32(stats.conflicts);
    return strategies.restartMargin > 0.0 && now - stats.cflMark >= 50 &&
           now - stats.blockMark >= 50 &&
           stats.glueFast.value > strategies.restartMargin * stats.glueSlow.value;
}

} // namespace Brelt
