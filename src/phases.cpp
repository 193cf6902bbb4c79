// Target and best phases, and rephasing of the saved phases.
//
// Progress saving makes a decision repeat the value its variable had when it
// was last unassigned. Target phases go further: a decision takes the value
// of the longest conflict-free trail since the last restart, so the search
// keeps steering towards the largest consistent partial assignment it has
// seen, which is what decides many satisfiable instances. The trail below the
// conflict level is what was propagated without conflict, so it is recorded
// at every conflict, before the backjump, when it is longer than the one
// recorded. Best phases record the same since the last rephase.
//
// Saved phases stick to one region of the search space. After a number of
// conflicts that grows with every rephase, a rephase replaces them: by the best
// phases, by the assignment a local-search walk found, by the original phases
// (the type literal: atoms false, bodies true) or by their inverse, in the
// cycle best, walk, original, best, walk, inverted. Target phases start anew
// after every restart and rephase; best phases after every rephase. A walk
// costs at most walkTicksPerPropagation ticks per literal the search
// propagated since the walk before: on a formula of millions of clauses a
// full walk would cost more than the whole search it is meant to help, on a
// small random one the bound leaves the walk its full length.
//
// An optimization that restarts after each model may keep the model as its
// phases: the next search then starts from the best assignment known and
// looks for a cheaper one near it, which the minimize constraint's tightened
// bound forces it to leave only where needed. The best steps of the cycle
// then restore the model instead of the longest trail; the other steps still
// move the search away from it.

#include "heuristics.h"
#include "solver.h"

#include <algorithm>

namespace Brelt {

namespace {
enum class Rephase { best, walk, original, inverted };
const Rephase cycleWithWalk_g[] = {Rephase::best, Rephase::walk, Rephase::original,
                                   Rephase::best, Rephase::walk, Rephase::inverted};
const Rephase cycleNoWalk_g[] = {Rephase::best, Rephase::original, Rephase::best,
                                 Rephase::inverted};
const uint64 walkTicksPerPropagation = 50;

// Writes the values of trail[0, n) into phase.
void recordTrail(const LitVec& trail, uint32 n, vek_lib::pod_vector<ValueRep>& phase) {
    for (uint32 i = 0; i != n; ++i) phase[trail[i].var()] = trueValue(trail[i]);
}
} // namespace

// One entry per variable in the saved, target and best phases.
void Solver::sizePhases() {
    const uint32 n = assign.words.size();
    if (assign.saved.size() < n) assign.saved.resize(n, value_free);
    if (phases.target.size() < n) phases.target.resize(n, value_free);
    if (phases.best.size() < n) phases.best.resize(n, value_free);
}

// Sizes the phase arrays before the search, so that recording them at
// conflicts allocates nothing; every search interval begins with a restart.
void Solver::initPhases() {
    if (strategies.targetPhase == TargetPhase_t::no && strategies.rephaseInterval == 0) return;
    sizePhases();
    phases.targetLen = 0;
    if (strategies.rephaseInterval != 0 && stats.nextRephase == 0) {
        stats.nextRephase = stats.conflicts + strategies.rephaseInterval;
    }
}

// Called at a conflict above the root level, before the backjump: the
// levels below the conflict level were propagated to fixpoint without one.
void Solver::updateTargetAndBest() {
    sizePhases();
    const uint32 n = levelStart(decisionLevel());
    if (n > phases.targetLen && useTargetPhase()) {
        recordTrail(assign.trail, n, phases.target);
        phases.targetLen = n;
    }
    if (n > phases.bestLen && strategies.rephaseInterval != 0) {
        recordTrail(assign.trail, n, phases.best);
        phases.bestLen = n;
    }
}

void Solver::rephase() {
    undoUntil(0);
    sizePhases();
    const uint32 k = stats.rephases++;
    stats.nextRephase = stats.conflicts + uint64(strategies.rephaseInterval) * (k + 2);
    Rephase step = strategies.walkEffort != 0
                       ? cycleWithWalk_g[k % (sizeof(cycleWithWalk_g) / sizeof(Rephase))]
                       : cycleNoWalk_g[k % (sizeof(cycleNoWalk_g) / sizeof(Rephase))];
    vek_lib::pod_vector<ValueRep>& saved = assign.saved;
    if (step == Rephase::best && !phases.model.empty()) {
        std::copy(phases.model.begin(), phases.model.end(), saved.begin());
    } else if (step == Rephase::walk) {
        WalkResult r;
        const uint64 searched = stats.propagations - stats.propagationsAtWalk;
        if (walkPhases(strategies.walkEffort, r, walkTicksPerPropagation * searched)) ++stats.walks;
        stats.propagationsAtWalk = stats.propagations;
    } else if (step == Rephase::best) {
        for (Var v = 1; v < saved.size(); ++v) {
            if (phases.best[v] != value_free) saved[v] = phases.best[v];
        }
    } else {
        const bool inverted = step == Rephase::inverted;
        for (Var v = 1; v < saved.size(); ++v) {
            const Literal original = typeLiteral(*this, v);
            saved[v] = trueValue(inverted ? ~original : original);
        }
    }
    std::fill(phases.target.begin(), phases.target.end(), value_free);
    std::fill(phases.best.begin(), phases.best.end(), value_free);
    phases.targetLen = 0;
    phases.bestLen = 0;
}

void Solver::keepModelPhases() {
    sizePhases();
    phases.model.resize(assign.words.size());
    for (Var v = 0; v != phases.model.size(); ++v) phases.model[v] = value(v);
    std::copy(phases.model.begin(), phases.model.end(), assign.saved.begin());
}

} // namespace Brelt
