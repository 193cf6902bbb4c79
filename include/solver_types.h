#ifndef BRELT_SOLVER_TYPES_H
#define BRELT_SOLVER_TYPES_H

// The solver's plain records: assignment words, watches, decision levels,
// statistics and strategies.

#include "constraint.h"
#include "watch_list.h"

#include <utility>

namespace Brelt {

class DecisionHeuristic;
class SatPreprocessor;
class AtomIndex;

// Assignment word of a variable:
// clang-format off
//   bits 0-1  truth value (free, true, false)
//   bit  2    seen mark of the positive literal
//   bit  3    seen mark of the negative literal
//   bits 4-31 decision level (0 while free)
// clang-format on
// Value and level are written together, which clears both marks.
namespace AssignWord {
const uint32 valueMask = 3u;
const uint32 seenPos = 4u;
const uint32 seenNeg = 8u;
const uint32 seenBoth = 12u;
inline ValueRep value(uint32 w) { return ValueRep(w & valueMask); }
inline uint32 level(uint32 w) { return w >> 4; }
inline uint32 make(uint32 level, ValueRep v) { return (level << 4) + v; }
inline uint32 seenBit(Literal p) { return seenPos << p.sign(); }
} // namespace AssignWord

struct Assignment {
    // trail[0, front) is propagated; trail[front, end) is true but its watch
    // lists have not been visited yet.
    LitVec trail;
    uint32 front = 0;
    vek_lib::pod_vector<uint32> words;       // one assignment word per variable
    vek_lib::pod_vector<Antecedent> reasons; // meaningful only while assigned
    // Value a variable had when it was last unassigned under progress saving;
    // may be shorter than the number of variables (missing = free).
    vek_lib::pod_vector<ValueRep> saved;

    ValueRep value(Var v) const { return AssignWord::value(words[v]); }
    uint32 level(Var v) const { return AssignWord::level(words[v]); }
    ValueRep savedValue(Var v) const { return v < saved.size() ? saved[v] : value_free; }
    void clearValue(Var v);
    void saveAndClear(Var v);
};

// Target and best phases (phases.cpp): per variable the value it had on the
// longest conflict-free trail since the last restart (target) and since the
// last rephase (best); value_free where no such trail assigned it. Only a
// trail longer than the recorded length replaces the entries of its
// variables; the other entries keep older values. A rephase clears both.
struct PhaseMemory {
    vek_lib::pod_vector<ValueRep> target;
    vek_lib::pod_vector<ValueRep> best;
    vek_lib::pod_vector<ValueRep> model; // the values of the last model kept; empty if none
    uint32 targetLen = 0;
    uint32 bestLen = 0;
};

// When decisions take the target phase: never, in stable search mode only,
// or always.
namespace TargetPhase_t {
enum Mode { no = 0, stable = 1, always = 2 };
} // namespace TargetPhase_t

// A literal that stays implied after backtracking above the level at which
// it was found, and must be re-asserted there.
struct ImpliedLiteral {
    Literal lit;
    uint32 level;
    Antecedent ante;
};

// An open decision level: trail[trailPos] is its decision literal; undo
// lists the constraints to tell when the level is undone (or null).
struct DLevel {
    uint32 trailPos;
    vek_lib::pod_vector<Constraint*>* undo;
};

// Exponential moving average that is the plain mean of the first 1/alpha
// samples, so that it is meaningful from the first sample on instead of
// creeping up from zero.
struct EmaAverage {
    double value = 0.0;
    uint64 samples = 0;
    void add(double x, double alpha) {
        ++samples;
        const double w = 1.0 / double(samples);
        value += (w > alpha ? w : alpha) * (x - value);
    }
};

// State of the alternation between focused and stable search
// (restart_policy.cpp). Both phase bounds count conflicts; phaseLength 0
// means the first phase has not started yet.
struct SearchModes {
    bool stable = false;
    uint64 phaseEnd = 0;       // conflict count at which the current phase ends
    uint64 phaseLength = 0;    // conflicts of the current phase
    uint64 restartAt = 0;      // conflict count of the next restart in stable mode
    uint32 stableRestarts = 0; // restarts in stable mode so far: the Luby index
    uint32 switches = 0;
};

struct SolverStatistics {
    // Solve statistics: reset at the start of every solve call.
    uint64 models = 0;
    uint64 conflicts = 0;
    uint64 loops = 0;
    uint64 choices = 0;
    uint64 restarts = 0;
    uint64 conflictLits = 0;
    uint64 loopLits = 0;
    uint32 learnt = 0;
    uint32 learntBinary = 0;
    uint32 learntTernary = 0;
    uint32 deleted = 0;
    float prevACL = 0.0f;          // average conflict level of the previous interval
    uint32 sumLevels = 0;          // sum of conflict levels since the last restart
    uint32 cflMark = 0;            // conflicts (low 32 bits) at the last restart
    uint32 blockMark = 0;          // conflicts (low 32 bits) when a glue restart was last postponed
    uint32 reductions = 0;         // glue-based reductions of the learnt database
    uint64 nextReduce = 0;         // conflict count of the next glue-based reduction
    uint32 rephases = 0;           // rephases of the saved phases
    uint32 walks = 0;              // local-search walks that ran
    uint64 nextRephase = 0;        // conflict count of the next rephase; 0 = not scheduled yet
    uint64 propagations = 0;       // literals whose watch lists unit propagation visited
    uint64 propagationsAtWalk = 0; // propagations when the last walk ran
    uint64 nextVivify = 0;         // conflict count of the next vivification; 0 = not scheduled yet
    uint64 vivifyMark = 0;         // propagations when the last vivification ended
    uint32 vivified = 0;           // learnt clauses vivification tried
    uint32 vivifyShortened = 0;    // of those, shortened or found redundant
    uint32 subsumed = 0;           // learnt clauses a newer learnt clause subsumed
    // Glue of the learnt nogoods over the last few dozen conflicts (fast)
    // and over the whole search (slow); trail length at conflicts.
    EmaAverage glueFast;
    EmaAverage glueSlow;
    EmaAverage trailSlow;
    SearchModes modes;
    // Problem statistics: set by startAddConstraints / endAddConstraints.
    uint32 vars = 0;
    uint32 eliminated = 0;
    uint32 constraints = 0;
    uint32 binary = 0;
    uint32 ternary = 0;

    void resetSolve();
    void addLearnt(uint32 size, Constraint_t::Type t);
};

// The solver's switches and the objects it owns through them.
struct SolverStrategies {
    enum Search { useLearning = 0, noLearning = 1 };

    SolverStrategies();
    ~SolverStrategies();
    SolverStrategies(const SolverStrategies&) = delete;
    SolverStrategies& operator=(const SolverStrategies&) = delete;

    void setHeuristic(DecisionHeuristic* h); // deletes the old one
    void setSatPrePro(SatPreprocessor* p);   // deletes the old one
    void setSymTab(AtomIndex* t);            // deletes the old one
    SatPreprocessor* releaseSatPrePro();     // caller takes ownership
    AtomIndex* releaseSymTab();              // caller takes ownership

    SatPreprocessor* satPrePro;
    DecisionHeuristic* heuristic;
    AtomIndex* symTab;
    uint32 search;
    // Save phases on jumps over more than this many levels; 0 = off,
    // saveAll = every unassigned variable, also on the conflict level.
    int saveProgress;
    static const int saveAll = -1;
    uint32 cflMinAntes; // antecedent kinds usable for strengthening (bit mask)
    bool recursiveStr;
    bool randomWatches;
    uint32 compress; // learnt clauses of at least this size are contracted
    // Glue-based reduction of the learnt database every reduceFirst +
    // reduceInc * k conflicts (k = reductions so far); reduceFirst = 0: off.
    // Nogoods of glue <= glueCore stay for good, those of glue <= glueMid
    // while they served as reasons since the previous reduction.
    uint32 reduceFirst;
    uint32 reduceInc;
    uint32 glueCore;
    uint32 glueMid;
    // Restart when the fast glue average exceeds restartMargin times the slow
    // one (0 = off); blockFactor > 0 postpones that while the trail is longer
    // than blockFactor times its average.
    double restartMargin;
    double blockFactor;
    TargetPhase_t::Mode targetPhase;
    // Rephase the saved phases after rephaseInterval * k more conflicts
    // (k = rephases so far + 1); 0 = off.
    uint32 rephaseInterval;
    // Budget of a local-search walk at a rephase, in occurrence-list entries
    // visited per literal of the clause set; 0 = rephasing never walks.
    uint32 walkEffort;
    // Vivify learnt clauses at the first restart after vivifyInterval more
    // conflicts (0 = off), spending at most vivifyEffort per mille of the
    // propagations the search made since the previous vivification.
    uint32 vivifyInterval;
    uint32 vivifyEffort;
    // A nogood of glue <= glueCore that served as no reason in the last
    // tier1Idle glue reductions competes for deletion like the others; 0 =
    // the first tier is kept for good.
    uint32 tier1Idle;
    // Each new learnt clause removes those of the subsumeRecent most recent
    // learnt clauses it subsumes; 0 = off.
    uint32 subsumeRecent;
    // Search modes: modeFirst > 0 alternates focused phases (the restarts
    // above) with stable ones, the first focused phase lasting modeFirst
    // conflicts and each later phase modeGrowth times the one before. Stable
    // phases restart by the Luby sequence with unit stableBase conflicts, and
    // VSIDS decays its activities by stableDecay instead of 0.95 there.
    uint32 modeFirst;
    double modeGrowth;
    uint32 stableBase;
    double stableDecay;
    // A restart keeps the decisions that the heuristic ranks above the
    // variable it would decide next (trail reuse).
    bool reuseTrail;
    // After the fixpoint of variable elimination, the SAT preprocessor runs
    // rounds that allow 1, 2, 4, ... up to elimGrow more resolvents than
    // clauses per eliminated variable, each to its own fixpoint; 0 = off.
    uint32 elimGrow;
    // Variable elimination looks for an AND gate or an equivalence defining
    // the variable and then resolves only gate clauses with the others.
    bool elimGates;
};

// The solver switches of the sat configuration's search, for solvers that
// are set up without the option table: VSIDS with full progress saving,
// recursive strengthening, glue restarts with blocking, the glue tiers and
// their reduction schedule, trail reuse, rephasing and walks. The option
// table applies the same configuration from its texts; a test keeps the two
// equal. The restart sequence that glue restarts replace is the caller's
// to switch off, and the SAT preprocessor its to install.
void setSatSearch(SolverStrategies& st);

// Bits of the antecedent kinds in SolverStrategies::cflMinAntes.
namespace CflMin_t {
const uint32 generic = 1u;
const uint32 binary = 2u;
const uint32 ternary = 4u;
const uint32 all = 7u;
} // namespace CflMin_t

} // namespace Brelt

#endif
