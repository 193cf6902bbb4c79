// The solve loop around Solver::search: restart sequences steered by the
// average conflict level, the growth of the learnt-nogood limit, random
// probing, solving under assumptions, and the Enumerator base that decides
// after each model whether and from where the search goes on.

#include "solve_algorithms.h"

#include "interrupt.h"
#include "minimize_constraint.h"
#include "satelite.h"
#include "solver.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Brelt {

namespace {
const uint64 noRestarts_g = std::numeric_limits<uint64>::max();
// Learnt-database limit meaning "never delete"; also the cap of every limit.
const double noDbLimit_g = 4294967295.0;

// Converts a non-negative limit to uint64, saturating instead of overflowing.
uint64 toLimit(double x) {
    return x >= 18446744073709551615.0 ? noRestarts_g : static_cast<uint64>(x);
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

// ---------------------------------------------------------------- Enumerator

Enumerator::Report::~Report() {}

Enumerator::Enumerator(Report* r)
    : numModels(1), report(r), mini(nullptr), activeLevel(0), restartOnModel(false) {}

Enumerator::~Enumerator() {}

PropResult Enumerator::propagate(const Literal&, uint32&, Solver&) {
    return PropResult(true, false);
}
void Enumerator::reason(const Literal&, LitVec&) {}
Constraint_t::Type Enumerator::type() const { return Constraint_t::typeStatic; }
void Enumerator::updateModel(Solver&) {}
void Enumerator::terminateSearch(Solver&) {}

// Symmetric models matter unless plain optimization needs only one model
// per optimum; without a minimize constraint every model counts.
bool Enumerator::ignoreSymmetric() const { return mini != nullptr && mini->mode() == 0; }

void Enumerator::init(Solver& s, uint64 nm) {
    numModels = nm;
    if (s.strategies.satPrePro) s.strategies.satPrePro->setEnumerate(nm != 1);
    doInit(s);
}

// The minimize constraint takes the model as its new optimum and tells from
// which level on the search may still find a better (or equally good) one.
bool Enumerator::onModel(Solver& s) {
    updateModel(s);
    activeLevel = mini ? mini->setModel(s) + 1 : s.decisionLevel();
    if (report) report->reportModel(s, *this);
    if (numModels == 0) return true;
    return --numModels != 0;
}

bool Enumerator::backtrackFromModel(Solver& s) {
    const bool sym = ignoreSymmetric();
    do {
        // Enough models: the solver stays on the model.
        if (!onModel(s)) return false;
        // Stays on the model: the caller sees the interruption and stops.
        if (interruptRequested()) return false;
    } while (s.nextSymModel(!sym));
    if (s.rootLevel() < activeLevel && backtrack(s) && continueFromModel(s)) return true;
    s.setBacktrackLevel(s.rootLevel());
    s.undoUntil(0);
    return false;
}

// The tightened optima are propagated before the search goes on; after a
// restart the minimize constraint also makes the first decision, the
// complement of one of its free literals.
bool Enumerator::continueFromModel(Solver& s) {
    if (restartOnModel) s.undoUntil(0);
    if (!mini) return true;
    if (!mini->backpropagate(s)) return false;
    if (restartOnModel && s.queueSize() == 0) mini->select(s);
    return true;
}

bool Enumerator::endSearch(Solver& s, bool complete) {
    terminateSearch(s);
    if (report) report->reportSolution(s, *this, complete);
    return complete;
}

// --------------------------------------------------------------- SolveParams

SolveParams::SolveParams()
    : restartInc(1.5), restartBase(100), restartOuter(0), lowFunction(0), aclFactor(0.8f),
      precycle(0), localRestarts(false), boundedRestarts(false), resetRestarts(false),
      reduceBase(3.0), reduceInc(1.1), reduceMaxF(3.0), problemSize(5000), reduceOnRestart(false),
      estimate(false), noDeletion(false), randFreq(0.0), enumerator(new NullEnum()), randRuns(0),
      randConflicts(0), shuffleFirst(0), shuffleNext(0) {}

SolveParams::~SolveParams() { enumerator->destroy(); }

void SolveParams::setEnumerator(Enumerator* e) {
    if (e != enumerator) {
        enumerator->destroy();
        enumerator = e;
    }
}

double SolveParams::computeReduceBase(const Solver& s) const {
    if (noDeletion) return noDbLimit_g;
    double db = std::min(std::floor(double(problemSize) / reduceBase), noDbLimit_g);
    if (db == 0.0) db = std::min(s.numConstraints(), s.numVars()) / 3.0;
    if (double(s.numLearntConstraints()) > db) {
        db = std::min(db + s.numLearntConstraints(), noDbLimit_g);
    }
    return db;
}

// ----------------------------------------------------------- RestartSequence

RestartSequence::RestartSequence(const SolveParams& p)
    : grow(p.restartInc), outer(p.restartOuter != 0 ? p.restartOuter : noRestarts_g),
      base(p.restartBase), current(p.restartBase), idx(0), pc(p.precycle),
      lowFunction(p.lowFunction) {}

uint64 RestartSequence::next() {
    if (base == 0) return noRestarts_g;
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

// --------------------------------------------------------------------- solve

bool solve(Solver& s, const SolveParams& p) {
    s.stats.resetSolve();
    if (s.hasConflict()) return false;
    Enumerator& e = *p.enumerator;
    double dbSize = p.computeReduceBase(s);
    const uint32 dbMax = uint32(std::min(double(p.problemSize) * p.reduceMaxF, noDbLimit_g));
    RestartSequence seq(p);
    uint32 rr = p.randRuns;
    uint64 shuffleAt = p.shuffleFirst;
    // Random probing runs short searches with random decisions only; it
    // leaves the restart sequence untouched.
    double randProp = rr > 0 ? 1.0 : p.randFreq;
    uint64 budget = rr > 0 ? uint64(p.randConflicts) : seq.firstBudget();
    bool interrupted = false;
    for (;;) {
        ValueRep r = s.search(budget, uint32(dbSize), randProp, p.localRestarts);
        if (r == value_false) break;
        if (r == value_true) {
            if (!e.backtrackFromModel(s)) {
                interrupted = interruptRequested();
                break;
            }
            randProp = p.randFreq;
            if (p.resetRestarts) {
                // A zero reference ACL never counts as low.
                seq.reset();
                s.stats.cflMark = 0;
                s.stats.prevACL = 0.0f;
                budget = seq.intervalBudget(isLowInterval(s.stats, p.aclFactor));
                closeInterval(s.stats);
            }
            rr = 0;
            // Restarting would give up the backtrack level the enumerator
            // relies on, unless restarts are explicitly bounded by it.
            if (!p.boundedRestarts && s.backtrackLevel() != 0) budget = noRestarts_g;
            continue;
        }
        if (interruptRequested()) {
            interrupted = true;
            break;
        }
        const bool probing = rr > 0;
        if (probing && --rr > 0) continue;
        budget = seq.intervalBudget(isLowInterval(s.stats, p.aclFactor));
        closeInterval(s.stats);
        if (probing) {
            randProp = p.randFreq;
            continue;
        }
        if (p.reduceOnRestart) s.reduceLearnts(0.33f);
        if (dbSize != noDbLimit_g && double(dbMax) > dbSize &&
            double(s.numLearntConstraints()) + double(budget) > dbSize) {
            dbSize = std::min(dbSize * p.reduceInc, noDbLimit_g);
        }
        if (++s.stats.restarts == shuffleAt) {
            shuffleAt += p.shuffleNext;
            s.requestShuffle();
        }
    }
    const bool more = interrupted || s.decisionLevel() > s.rootLevel();
    e.endSearch(s, !more);
    s.undoUntil(0);
    return more;
}

bool solve(Solver& s, const LitVec& assumptions, const SolveParams& p) {
    if (!s.clearAssumptions()) return false;
    bool result = true;
    for (Literal a : assumptions) {
        if (s.isFalse(a)) {
            result = false;
            break;
        }
        if (s.isTrue(a)) continue;
        s.assume(a);
        --s.stats.choices; // an assumption is not a choice
        s.setRootLevel(s.decisionLevel());
        s.setBacktrackLevel(std::max(s.backtrackLevel(), s.decisionLevel()));
        if (!s.propagate()) {
            result = false;
            break;
        }
    }
    if (result) result = solve(s, p);
    s.clearAssumptions();
    return result;
}

} // namespace Brelt
