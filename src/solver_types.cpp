// The cold operations of the solver's records: clearing and saving values of
// the assignment, statistics, and the strategies, which own the heuristic,
// the SAT preprocessor and the symbol table.

#include "solver_types.h"

#include "heuristics.h"
#include "program_builder.h"
#include "satelite.h"

namespace Brelt {

// Drops the variable's whole word and leaves saved untouched, unlike saveAndClear, which records
// the value first.
void Assignment::clearValue(Var v) { words[v] = 0; }

void Assignment::saveAndClear(Var v) {
    // The array grows on first need, straight to the size of words, so later saves of other
    // variables seldom resize; new entries read as value_free until something is saved.
    if (saved.size() <= v) saved.resize(words.size(), value_free);
    // Must come before the word is zeroed, or the old value would be lost.
    saved[v] = AssignWord::value(words[v]);
    words[v] = 0;
}

void SolverStatistics::resetSolve() {
    models = conflicts = loops = choices = restarts = conflictLits = loopLits = 0;
    learnt = learntBinary = learntTernary = deleted = 0;
    prevACL = 0.0f;
    sumLevels = cflMark = 0;
    blockMark = reductions = 0;
    nextReduce = 0;
    rephases = walks = 0;
    nextRephase = 0;
    propagations = nextVivify = vivifyMark = 0;
    vivified = vivifyShortened = subsumed = 0;
    // Fresh objects replace the averages and modes, so nothing from an earlier solve carries over.
    glueFast = glueSlow = trailSlow = EmaAverage();
    modes = SearchModes();
}

// Size counts apply to either type: a conflict clause of size 2 adds 1 to learnt, 2 to
// conflictLits and 1 to learntBinary.
void SolverStatistics::addLearnt(uint32 size, Constraint_t::Type t) {
    ++learnt;
    if (t == Constraint_t::typeConflict) conflictLits += size;
    if (t == Constraint_t::typeLoop) {
        loopLits += size;
        ++loops;
    }
    learntBinary += (size == 2);
    learntTernary += (size == 3);
}

SolverStrategies::SolverStrategies()
    : satPrePro(nullptr), heuristic(new SelectFirst()), symTab(nullptr), search(useLearning),
      saveProgress(0), cflMinAntes(CflMin_t::all), recursiveStr(false), randomWatches(false),
      compress(250), reduceFirst(0), reduceInc(0), glueCore(2), glueMid(6), restartMargin(0.0),
      blockFactor(0.0), targetPhase(TargetPhase_t::no), rephaseInterval(0), walkEffort(0),
      vivifyInterval(0), vivifyEffort(0), tier1Idle(0), subsumeRecent(0), modeFirst(0),
      modeGrowth(2.0), stableBase(1024), stableDecay(0.975), reuseTrail(false), elimGrow(0),
      elimGates(false) {}

SolverStrategies::~SolverStrategies() {
    delete symTab;
    delete heuristic;
    delete satPrePro;
}

// Fields not assigned here keep their current values, so call this before making individual
// adjustments to those it sets.
void setSatSearch(SolverStrategies& st) {
    st.setHeuristic(new BreltVsids());
    st.saveProgress = SolverStrategies::saveAll;
    st.recursiveStr = true;
    st.restartMargin = 1.2;
    st.blockFactor = 1.4;
    st.reduceFirst = 500;
    st.reduceInc = 100;
    st.glueCore = 2;
    st.glueMid = 6;
    st.tier1Idle = 4;
    st.reuseTrail = true;
    st.rephaseInterval = 1000;
    st.walkEffort = 100;
}

void SolverStrategies::setHeuristic(DecisionHeuristic* h) {
    // Setting the same pointer again must do nothing; otherwise the object would be deleted and
    // then kept.
    if (h != heuristic) {
        delete heuristic;
        heuristic = h;
    }
}
void SolverStrategies::setSatPrePro(SatPreprocessor* p) {
    if (p != satPrePro) {
        delete satPrePro;
        satPrePro = p;
    }
}
void SolverStrategies::setSymTab(AtomIndex* t) {
    if (t != symTab) {
        delete symTab;
        symTab = t;
    }
}
// Ownership passes to the caller; the null left behind keeps the destructor and setSatPrePro from
// deleting the object.
SatPreprocessor* SolverStrategies::releaseSatPrePro() {
    SatPreprocessor* p = satPrePro;
    satPrePro = nullptr;
    return p;
}
AtomIndex* SolverStrategies::releaseSymTab() {
    AtomIndex* t = symTab;
    symTab = nullptr;
    return t;
}

} // namespace Brelt
