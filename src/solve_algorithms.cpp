// The solve loop and the protocol by which models leave the search.
//
// solve calls search once per restart interval. Between two calls it takes
// the next conflict budget from the restart sequence (restart_policy.cpp),
// grows the learnt-database limit while the database comes close to it, and
// requests the shuffles that were asked for. Each model goes to the
// enumerator, which reports it and either ends the search or excludes the
// model and names the level from which the search goes on. Solving under
// assumptions first puts each assumption on a root level of its own; when
// no model exists under them, the conflict that showed it names the
// assumptions it rests on.

#include "solve_algorithms.h"

#include "minimize_constraint.h"
#include "restart_policy.h"
#include "satelite.h"
#include "solver.h"

#include <algorithm>
#include <cmath>

namespace Brelt {

namespace {
// Learnt-database limit meaning "never delete"; also the cap of every limit.
const double noDbLimit_g = 4294967295.0;

} // namespace

// ---------------------------------------------------------------- Enumerator

Enumerator::Report::~Report() {}

Enumerator::Enumerator(Report* r)
    : numModels(1), report(r), mini(nullptr), activeLevel(0), restartOnModel(false),
      modelPhases(false) {}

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
        if (s.stopRequested()) return false;
    } while (s.nextSymModel(!sym));
    if (s.rootLevel() < activeLevel) {
        const bool guided = guideByModel(s);
        if ((guided || backtrack(s)) && continueFromModel(s, guided)) return true;
    }
    s.setBacktrackLevel(s.rootLevel());
    s.undoUntil(0);
    return false;
}

// In plain optimization the tightened optima exclude every model that is not
// better, so the search may leave the model's branch for good: it returns to
// the root, keeps its restarts (no backtrack level holds them off) and starts
// from the model's values.
bool Enumerator::guideByModel(Solver& s) {
    if (!modelPhases || !mini || mini->mode() != 0) return false;
    s.keepModelPhases();
    s.setBacktrackLevel(s.rootLevel());
    s.undoUntil(s.rootLevel());
    return true;
}

// The tightened optima are propagated before the search goes on; after a
// restart the minimize constraint also makes the first decision, the
// complement of one of its free literals.
bool Enumerator::continueFromModel(Solver& s, bool restarted) {
    if (restartOnModel) s.undoUntil(0);
    if (!mini) return true;
    if (!mini->backpropagate(s)) return false;
    if ((restartOnModel || restarted) && s.queueSize() == 0) mini->select(s);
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

// --------------------------------------------------------------------- solve

namespace {
// solve, which also appends to failed, if given, the assumptions behind the
// conflict that exhausted the search below the root level.
bool solveUnder(Solver& s, const SolveParams& p, LitVec* failed) {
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
                interrupted = s.stopRequested();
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
            if (!p.boundedRestarts && s.backtrackLevel() != 0) budget = RestartSequence::noRestarts;
            continue;
        }
        if (s.stopRequested()) {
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
    if (!more && failed) s.assumptionsBehind(s.conflict(), *failed);
    e.endSearch(s, !more);
    s.undoUntil(0);
    return more;
}
} // namespace

bool solve(Solver& s, const SolveParams& p) { return solveUnder(s, p, nullptr); }

bool solve(Solver& s, const LitVec& assumptions, const SolveParams& p, LitVec* failed) {
    if (failed) failed->clear();
    if (!s.clearAssumptions()) return false;
    bool result = true;
    for (Literal a : assumptions) {
        if (s.isFalse(a)) {
            if (failed) {
                failed->push_back(a);
                s.assumptionsBehind(LitVec(1, ~a), *failed);
            }
            result = false;
            break;
        }
        if (s.isTrue(a)) continue;
        s.assume(a);
        --s.stats.choices; // an assumption is not a choice
        s.setRootLevel(s.decisionLevel());
        s.setBacktrackLevel(std::max(s.backtrackLevel(), s.decisionLevel()));
        if (!s.propagate()) {
            if (failed) s.assumptionsBehind(s.conflict(), *failed);
            result = false;
            break;
        }
    }
    if (result) result = solveUnder(s, p, failed);
    s.clearAssumptions();
    return result;
}

} // namespace Brelt
