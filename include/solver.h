#ifndef BRELT_SOLVER_H
#define BRELT_SOLVER_H

// The solver, the search engine behind every input format.

#include "interrupt.h"
#include "solver_types.h"

#include <vector>

namespace Brelt {

class Clause;
class ProofWriter;
class SelectRandom;

// Per-variable flags of Solver::varInfo.
namespace VarInfo {
const uint8 created = 1u;
const uint8 nant = 2u;    // an atom with negative or choice dependencies, set by the translation
const uint8 project = 8u; // projected variable
const uint8 body = 16u;
const uint8 eq = 32u; // stands for more than one program node
const uint8 eliminated = 64u;
const uint8 frozen = 128u; // must not be eliminated by the SAT preprocessor
} // namespace VarInfo

// The search engine: variables, assignment, constraints and watch lists, unit
// propagation, undo, conflict analysis, learnt-database reduction, restarts
// and the search loop. Each section below names the file that implements it.
//
// Clauses of size 1 to 3 are no objects: they live in the watch records and
// are propagated inline. All other constraints are reached through generic
// watches. Propagation allocates nothing in the steady state; the scratch
// vectors are members.
class Solver {
public:
    Solver();
    ~Solver();
    Solver(const Solver&) = delete;
    Solver& operator=(const Solver&) = delete;

    // Destroys everything and constructs the solver anew.
    void reset();

    // ---- variables (solver.cpp)
    void reserveVars(uint32 n);
    Var addVar(Var_t::Value type, bool eq = false);
    uint32 numVars() const { return varInfo.size() - 1; }
    uint32 numAssignedVars() const { return assign.trail.size(); }
    uint32 numFreeVars() const { return numVars() - numEliminated - numAssignedVars(); }
    uint32 numEliminatedVars() const { return numEliminated; }
    bool validVar(Var v) const { return v < varInfo.size(); }
    ValueRep value(Var v) const { return assign.value(v); }
    uint32 level(Var v) const { return assign.level(v); }
    bool isTrue(Literal p) const { return assign.value(p.var()) == trueValue(p); }
    bool isFalse(Literal p) const { return assign.value(p.var()) == falseValue(p); }
    const Antecedent& reason(Var v) const { return assign.reasons[v]; }
    ValueRep savedValue(Var v) const { return assign.savedValue(v); }
    // The phase a decision on v takes: its target phase while target phases
    // are in use and one is recorded, else its saved value.
    ValueRep phaseValue(Var v) const;
    void setSavedValue(Var v, ValueRep x);
    bool seen(Var v) const { return (assign.words[v] & AssignWord::seenBoth) != 0; }
    bool seenLit(Literal p) const { return (assign.words[p.var()] & AssignWord::seenBit(p)) != 0; }
    void markSeen(Var v) { assign.words[v] |= AssignWord::seenBoth; }
    void markSeenLit(Literal p) { assign.words[p.var()] |= AssignWord::seenBit(p); }
    void clearSeen(Var v) { assign.words[v] &= ~AssignWord::seenBoth; }
    bool hasVarFlag(Var v, uint8 f) const { return (varInfo[v] & f) != 0; }
    void setVarFlag(Var v, uint8 f, bool on) {
        if (on)
            varInfo[v] |= f;
        else
            varInfo[v] &= uint8(~f);
    }
    bool isBody(Var v) const { return hasVarFlag(v, VarInfo::body); }
    bool eliminated(Var v) const { return hasVarFlag(v, VarInfo::eliminated); }
    bool frozen(Var v) const { return hasVarFlag(v, VarInfo::frozen); }
    void setFrozen(Var v, bool on) { setVarFlag(v, VarInfo::frozen, on); }
    bool project(Var v) const { return hasVarFlag(v, VarInfo::project); }
    void setProject(Var v, bool on) { setVarFlag(v, VarInfo::project, on); }
    bool nant(Var v) const { return hasVarFlag(v, VarInfo::nant); }
    void setNant(Var v, bool on) { setVarFlag(v, VarInfo::nant, on); }

    // ---- trail and levels
    const LitVec& trail() const { return assign.trail; }
    const Assignment& assignment() const { return assign; }
    Assignment& assignment() { return assign; }
    uint32 queueSize() const { return assign.trail.size() - assign.front; }
    uint32 decisionLevel() const { return levels.size(); }
    Literal decision(uint32 dl) const { return assign.trail[levels[dl - 1].trailPos]; }
    uint32 levelStart(uint32 dl) const { return levels[dl - 1].trailPos; }
    uint32 rootLevel() const { return rootLevel_; }
    uint32 backtrackLevel() const { return btLevel; }
    void setRootLevel(uint32 dl) { rootLevel_ = dl; }
    void setBacktrackLevel(uint32 dl) { btLevel = dl; }

    // ---- constraints (solver.cpp)
    uint32 numConstraints() const { return constraints.size() + binCount + ternCount; }
    uint32 numLearntConstraints() const { return learnts.size(); }
    uint32 numBinaryConstraints() const { return binCount; }
    uint32 numTernaryConstraints() const { return ternCount; }
    LearntConstraint& getLearnt(uint32 i) const {
        return *static_cast<LearntConstraint*>(learnts[i]);
    }
    bool hasConflict() const { return !conflict_.empty(); }
    const LitVec& conflict() const { return conflict_; }
    // Replaces the conflict set (the literals must all be true).
    void setConflict(const LitVec& c) { conflict_ = c; }

    void startAddConstraints();
    bool addUnary(Literal p);
    bool addBinary(Literal p, Literal q, bool asserting);
    bool addTernary(Literal p, Literal q, Literal r, bool asserting);
    // Takes ownership of a problem constraint.
    void addConstraint(Constraint* c) { constraints.push_back(c); }
    // Takes ownership of a learnt constraint and counts it in the statistics.
    void addLearnt(LearntConstraint* c, uint32 size, Constraint_t::Type t);
    bool endAddConstraints();
    void eliminate(Var v, bool elim);
    uint32 problemComplexity() const;

    // ---- watches (solver.cpp)
    void addWatch(Literal p, Constraint* c, uint32 data = 0, Literal blocker = negLit(sentVar)) {
        assert(!blocker.flagged());
        watches[p.index()].pushGeneric(Watch{c, data, blocker});
    }
    // A watch of the Clause c, which unitPropagate hands to Clause::propagateWatch.
    void addClauseWatch(Literal p, Constraint* c, uint32 data, Literal blocker) {
        blocker.flag();
        watches[p.index()].pushGeneric(Watch{c, data, blocker});
    }
    void removeWatch(Literal p, Constraint* c);
    Watch* getWatch(Literal p, Constraint* c) const;
    bool hasWatch(Literal p, Constraint* c) const { return getWatch(p, c) != nullptr; }
    uint32 numWatches(Literal p) const;
    const WatchList& watchList(Literal p) const { return watches[p.index()]; }
    void addUndoWatch(uint32 dl, Constraint* c);
    bool removeUndoWatch(uint32 dl, Constraint* c);

    // ---- post propagators (owned by the solver; solver.cpp)
    void addPost(PostPropagator* pp) { post.add(pp); }
    void removePost(PostPropagator* pp) { post.remove(pp); }
    PostPropagator* postHead() const { return post.head; }

    // ---- assigning, propagating and undoing (propagate.cpp)
    // Assigns p with reason a. False if p is already false: the conflict set
    // then holds the reason literals of ~p followed by ~p.
    bool force(const Literal& p, const Antecedent& a);
    bool assume(const Literal& p);
    // Propagates the queue to fixpoint over binary, ternary and generic
    // watches; false on a conflict, which is then in the conflict set.
    bool unitPropagate();
    // unitPropagate, then every post propagator to fixpoint. After a
    // conflict the queue is dropped and every post propagator is reset.
    bool propagate();
    // Tentative propagation of p; on success the level of p is undone again.
    bool test(Literal p, Constraint* c);
    uint32 estimateBCP(const Literal& p, int maxRecursion) const;
    void mark(uint32 from, uint32 to);
    void undoUntil(uint32 dl);
    bool clearAssumptions();

    // ---- top-level simplification (solver.cpp)
    bool simplify();
    void simplifyDB(vek_lib::pod_vector<Constraint*>& db);
    // Requests a shuffle of the constraint database at the next top-level simplification.
    void requestShuffle() { shuffle = true; }

    // ---- conflict analysis (conflict_analysis.cpp)
    bool resolveConflict();
    bool backtrack();
    // Appends to out the decisions of levels 1 and up (under solving with
    // assumptions: the assumptions) from which the true literals of nogood
    // follow, walking the trail back from its end; level-0 literals need no
    // decision. Call it while the trail still holds the literals.
    void assumptionsBehind(const LitVec& nogood, LitVec& out);

    // ---- callbacks of an embedding program
    // A caller's stop request, asked together with the interrupt flag at each
    // of its safe points: a nonzero result of fn(data) stops the search as an
    // interruption does. Null fn: only the flag counts.
    void setStopPoll(int (*fn)(void* data), void* data) { stopPoll = StopPoll{fn, data}; }
    bool stopRequested() const;
    // Hands every learnt clause of at most maxSize literals to fn as it is
    // created. Null fn: none.
    void setLearnHook(void (*fn)(void* data, const LitVec& clause), void* data, uint32 maxSize) {
        learnHook = LearnHook{fn, data, maxSize};
    }
    void exportLearnt(const LitVec& clause) const;

    // ---- search (search.cpp)
    // One restart interval: value_true on a model, value_false when the
    // search space below the root level is exhausted, value_free when the
    // conflict budget is used up or an interruption was requested (checked at
    // each conflict and before each decision).
    ValueRep search(uint64 maxConflicts, uint32 maxLearnts, double randProp, bool localR);
    bool decideNextBranch();
    bool nextSymModel(bool expand);
    void initRandomHeuristic(double p);
    DecisionHeuristic& heuristic() const { return *strategies.heuristic; }
    // True while the search is in a stable phase (see SolverStrategies::modeFirst).
    bool stableMode() const { return stats.modes.stable; }

    // ---- target and best phases, rephasing (phases.cpp)
    // Whether decisions take the target phases now.
    bool useTargetPhase() const {
        return strategies.targetPhase == TargetPhase_t::always ||
               (strategies.targetPhase == TargetPhase_t::stable && stableMode());
    }
    const PhaseMemory& phaseMemory() const { return phases; }
    // Jumps to the root level and replaces the saved phases by the next step
    // of the cycle best, walk, original, best, walk, inverted (without walks:
    // best, original, best, inverted); once there are model phases, the best
    // steps take those. Forgets the target phases.
    void rephase();
    // Keeps the current total assignment as the model phases: the saved
    // phases take its values now and at every best step of rephasing.
    void keepModelPhases();

    // ---- local search (walk.cpp)
    struct WalkResult {
        uint32 unsatisfied; // clauses the best assignment found falsifies
        uint64 ticks;       // occurrence-list entries visited
        uint64 limit;       // the tick budget: effort times the literals of the clauses, or cap
    };
    // A ProbSAT walk over the clauses, from the current phases, until an
    // assignment satisfies every clause or the budget (effort ticks per
    // clause literal, at most cap) is spent; its best
    // assignment (fewest falsified clauses) becomes the saved phases. False,
    // with the phases untouched, if a problem constraint is no clause.
    bool walkPhases(uint32 effort, WalkResult& out, uint64 cap = UINT64_MAX);

    // ---- learnt-database reduction (reduce_learnts.cpp)
    void reduceLearnts(float maxRem);
    // Keeps the learnt nogoods of glue <= glueCore, those of glue <= glueMid
    // used since the previous call, and the locked ones; of the others the
    // worse three quarters go: higher glue first, then lower activity.
    void reduceLearntsByGlue();

    // ---- vivification of learnt clauses (vivify.cpp)
    // At level 0 without assumptions: shortens the learnt clauses of the
    // second tier (with the glue reduction off: all learnt clauses of more
    // than three literals) by propagating the complements of their literals,
    // within the budget of SolverStrategies::vivifyEffort. False if that
    // proves the problem unsatisfiable at level 0.
    bool vivifyLearnts();
    // The first round waits for one interval too.
    bool vivifyDue() const {
        const uint64 at = stats.nextVivify != 0 ? stats.nextVivify : strategies.vivifyInterval;
        return strategies.vivifyInterval != 0 && stats.conflicts >= at && rootLevel_ == 0 &&
               btLevel == 0;
    }

    // ---- subsumption of recent learnt clauses (subsume_learnts.cpp)
    // Removes those of the SolverStrategies::subsumeRecent most recent
    // learnt clauses that the clause lits subsumes and that are not locked.
    // lits holds no literal assigned at level 0.
    void subsumeRecentLearnts(const LitVec& lits);

    // ---- proof logging (solver.cpp)
    // The DRAT proof that every clause added and removed is written to, or
    // null. It is handed in by its owner before the problem is added.
    void setProof(ProofWriter* p) { proof_ = p; }
    ProofWriter* proof() const { return proof_; }
    // Writes the removal of the learnt clause c to the proof, if one is kept.
    void proofDelete(const LearntConstraint& c);

#ifndef NDEBUG
    // Whole-state check: trail, assignment words and watches agree.
    bool checkInvariants() const;
#endif

    SolverStatistics stats;
    SolverStrategies strategies;

private:
    // The post-propagator list, singly linked through PostPropagator::next
    // and sorted by ascending priority; look is the first lookahead-class one.
    struct PPList {
        PostPropagator* head = nullptr;
        PostPropagator* look = nullptr;
        PostPropagator* cursor = nullptr;
        void add(PostPropagator* pp);
        void remove(PostPropagator* pp);
        bool propagate(Solver& s, PostPropagator* stop);
        void reset();
        bool isModel(Solver& s);
        bool nextSymModel(Solver& s, bool expand);
        void destroyAll();
    };
    struct StopPoll {
        int (*fn)(void*);
        void* data;
    };
    struct LearnHook {
        void (*fn)(void*, const LitVec&);
        void* data;
        uint32 maxSize;
    };
    typedef vek_lib::pod_vector<Constraint*> ConstraintDB;
    typedef vek_lib::pod_vector<Constraint*> UndoList;

    // solver.cpp
    void freeMemory();
    UndoList* allocUndo();
    void releaseUndo(UndoList* u);
    bool simplifySAT();
    void simplifyShort(Literal p);
    // propagate.cpp
    void undoLevel(bool saveProgress);
    // unitPropagate, then the post propagators before stop to fixpoint; as
    // propagate on a conflict.
    bool propagateUntil(PostPropagator* stop);
    // The watch-list walk of unitPropagate, which counts what it visited.
    bool propagateQueue();
    void markTopLevel();
    bool conflictOn(Literal p, const Antecedent& a);
    // Appends the literals of a, the reason of the true literal p, to out.
    void appendReason(const Antecedent& a, Literal p, LitVec& out) const;
    // conflict_analysis.cpp
    uint32 analyzeConflict(uint32& sw, uint32& glue);
    uint32 countLevels(const LitVec& lits, uint32 dl);
    void noteReasonUse(const Antecedent& a, uint32 dl);
    void minimizeConflictClause(uint32 abstr);
    bool minimizeLitRedundant(Literal p, uint32 abstr);
    uint32 levelBit(uint32 dl) const { return 1u << (dl & 31); }
    void proofFlip();
    // reduce_learnts.cpp
    void releaseWatchSlack();
    bool keepsForGood(const LearntConstraint& c, uint32 glue) const;
    // vivify.cpp
    bool vivifyCandidate(const LearntConstraint& c) const;
    uint32 vivifyClause(const Clause& c);
    uint32 vivifyAnalyze(Literal p);
    bool addVivified(const Clause& old);
    // restart_policy.cpp: after a resolved conflict, whether the interval
    // ends (the conflict budget is used up or the glue policy asks for it).
    bool restartDue(uint64& maxConflicts, bool localR);
    void updateGlueAverages(uint32 glue, uint32 trailSize);
    bool glueRestartDue() const;
    // phases.cpp
    void sizePhases();
    void initPhases();
    void updateTargetAndBest();
    bool rephaseDue() const {
        return strategies.rephaseInterval != 0 && stats.conflicts >= stats.nextRephase;
    }
    // Ends the current phase of the search modes once it is used up.
    bool modeSwitchDue();
    bool stableRestartDue();
    void scheduleStableRestart();
    // The level a restart goes back to: 0, or with trail reuse the last level
    // whose decision the heuristic still ranks above its next decision.
    uint32 restartLevel();

    vek_lib::pod_vector<uint8> varInfo;
    Assignment assign;
    ConstraintDB constraints;
    ConstraintDB learnts;
    vek_lib::pod_vector<ImpliedLiteral> impliedLits;
    LitVec conflict_;
    LitVec cc;
    vek_lib::pod_vector<DLevel> levels;
    vek_lib::pod_vector<uint32> levelStamp;  // countLevels: stamp per decision level
    vek_lib::pod_vector<uint32> reduceOrder; // reduceLearntsByGlue: candidate indices
    vek_lib::pod_vector<uint32> vivifyOrder; // vivifyLearnts: candidate indices
    LitVec vivifyLits;                       // vivifyClause: the clause and its shorter form
    // minimizeLitRedundant: variables whose literal was found not redundant
    // carry the stamp of the current minimization.
    vek_lib::pod_vector<uint32> failStamp;
    LitVec proofLits; // proofDelete, proofFlip: the clause being written
    PhaseMemory phases;
    std::vector<WatchList> watches; // one record per literal index; resized only between searches
    PPList post;
    SelectRandom* randHeur;
    VarVec* levConflicts;
    ProofWriter* proof_;
    UndoList* undoHead;
    uint32 units;
    uint32 binCount;
    uint32 ternCount;
    uint32 levelStampId; // the current stamp of countLevels
    uint32 failStampId;  // the current stamp of failStamp
    uint32 lastSimplify;
    uint32 rootLevel_;
    uint32 btLevel;
    uint32 numEliminated;
    bool shuffle;
    StopPoll stopPoll;
    LearnHook learnHook;
};

inline bool Solver::stopRequested() const {
    return interruptRequested() || (stopPoll.fn && stopPoll.fn(stopPoll.data) != 0);
}

inline void Solver::exportLearnt(const LitVec& clause) const {
    if (learnHook.fn && clause.size() <= learnHook.maxSize) learnHook.fn(learnHook.data, clause);
}

inline ValueRep Solver::phaseValue(Var v) const {
    if (useTargetPhase() && v < phases.target.size() && phases.target[v] != value_free) {
        return phases.target[v];
    }
    return assign.savedValue(v);
}

inline bool Solver::force(const Literal& p, const Antecedent& a) {
    uint32& w = assign.words[p.var()];
    ValueRep v = AssignWord::value(w);
    if (v == value_free) {
        w = AssignWord::make(decisionLevel(), trueValue(p));
        assign.reasons[p.var()] = a;
        assign.trail.push_back(p);
        return true;
    }
    return v == trueValue(p) || conflictOn(p, a);
}

} // namespace Brelt

#endif
