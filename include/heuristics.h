#ifndef BRELT_HEURISTICS_H
#define BRELT_HEURISTICS_H

// Decision heuristics: the interface through which the solver asks for the
// next decision, first and random selection, and the lookback heuristics
// Berkmin, VSIDS and VMTF, with the random generator they share.

#include "constraint.h"
#include "vek_lib/indexed_priority_queue.h"

namespace Brelt {

// State of the process-wide linear congruential generator; drives random
// decisions, random watches and shuffling. Only the seed option changes it.
extern uint32 randSeed_g;
// One step of the generator: state = state * 214013 + 2531011; yields the
// 15-bit value (state >> 16) & 0x7fff.
inline uint32 nextRand(uint32& state) {
    state = state * 214013u + 2531011u;
    return (state >> 16) & 0x7fffu;
}
// A pseudo-random number in [0, n) drawn from randSeed_g.
inline uint32 irand(uint32 n) {
    return static_cast<uint32>(static_cast<double>(nextRand(randSeed_g)) * n / 32768.0);
}

// Static score shared by the lookback heuristics: binary implications of both
// literals when the problem has binary clauses, else their watch counts.
uint32 momsScore(const Solver& s, Var v);

// The decision heuristic: informed by the solver about the problem, learning
// and backtracking; asked for the next decision literal.
class DecisionHeuristic {
public:
    DecisionHeuristic() = default;
    DecisionHeuristic(const DecisionHeuristic&) = delete;
    DecisionHeuristic& operator=(const DecisionHeuristic&) = delete;
    virtual ~DecisionHeuristic();
    virtual void startInit(const Solver& s);
    virtual void endInit(Solver& s);
    virtual void reinit(bool discard);
    virtual void resurrect(const Solver& s, Var v);
    // New top-level assignments start at trail position st.
    virtual void simplify(const Solver& s, uint32 st);
    // All assignments at trail positions >= st are (about to be) undone.
    virtual void undoUntil(const Solver& s, uint32 st);
    virtual void newConstraint(const Solver& s, const Literal* first, uint32 n,
                               Constraint_t::Type t);
    virtual void updateReason(const Solver& s, const LitVec& lits, Literal r);
    // Precondition: at least one variable is free.
    virtual Literal doSelect(Solver& s) = 0;
    virtual Literal selectRange(Solver& s, const Literal* first, const Literal* last);
    // Trail reuse: the highest decision level whose decision, like those of
    // all levels below it, ranks above the variable the heuristic would
    // decide next, so that a restart keeping those levels would take the
    // same decisions again. A heuristic without one order over all
    // variables cannot tell and answers 0: Berkmin first decides within the
    // most recent open nogood, random and first selection follow no
    // ranking, and lookahead scores only the candidates it tests.
    virtual uint32 reusableLevel(Solver& s);

    // Opens a new decision level with doSelect's literal; false if no variable is free.
    bool select(Solver& s);
};

// The type literal of v: bodies are tried true first, atoms false first.
Literal typeLiteral(const Solver& s, Var v);
// The literal of v's phase (Solver::phaseValue); the positive literal of
// variable 0 if none.
Literal savedLiteral(const Solver& s, Var v);
// The literal of v that agrees with an occurrence balance occ (positive for
// occ > 0, negative for occ < 0); the type literal when the balance is 0.
Literal balanceLiteral(const Solver& s, Var v, int32 occ);

// Heuristic "none": the type literal of the first free variable.
class SelectFirst : public DecisionHeuristic {
public:
    Literal doSelect(Solver& s) override;
};

// Random decisions, used with probability frequency instead of the main heuristic.
class SelectRandom : public DecisionHeuristic {
public:
    SelectRandom() : frequency(1.0), cursor(0) {}
    void endInit(Solver& s) override;
    Literal doSelect(Solver& s) override;
    // Fisher-Yates shuffle of vars with irand; resets the cursor.
    void shuffle();

    VarVec vars;
    double frequency;
    uint32 cursor;
};

// Heuristic "berkmin". While a recently learnt conflict nogood is open (not
// satisfied), decisions are taken among the free literals of the most recent
// one; otherwise on the most active free variable. Activity counts the
// participation in conflict resolution and is halved lazily per decay step.
// Before the first conflict nogood a static MOMS score decides.
class BreltBerkmin : public DecisionHeuristic {
public:
    // maxNogoods: learnt nogoods examined per decision, 0 = no bound; loops:
    // open loop nogoods are a fallback source of candidates; moms: initial
    // MOMS phase; huang: occurrence counting over the static constraints.
    BreltBerkmin(uint32 maxNogoods = 0, bool loops = true, bool moms = true, bool huang = false);
    ~BreltBerkmin() override;
    void startInit(const Solver& s) override;
    void endInit(Solver& s) override;
    void reinit(bool discard) override;
    void resurrect(const Solver& s, Var v) override;
    void undoUntil(const Solver& s, uint32 st) override;
    void newConstraint(const Solver& s, const Literal* first, uint32 n,
                       Constraint_t::Type t) override;
    void updateReason(const Solver& s, const LitVec& lits, Literal r) override;
    Literal doSelect(Solver& s) override;
    // Most active literal of the range; ties are broken by momsScore and then
    // at random among the first five tied literals.
    Literal selectRange(Solver& s, const Literal* first, const Literal* last) override;

    // Read-only views of the scores, brought up to date with the decay counter.
    uint32 decayedActivity(Var v) const;
    int32 occurrenceBalance(Var v) const;
    bool inActivityMode() const { return order.scores.size() > 0 && order.scores[0].activity != 0; }
    uint32 decayCounter() const { return order.decayCount; }
    uint32 currentCacheLimit() const { return cacheLimit; }

private:
    struct HScore {
        int32 occurrences;    // positive minus negative occurrences in counted nogoods
        uint16_t activity;    // conflict participations, halved per decay step
        uint16_t syncedDecay; // decay counter at which the two above were current
        // Applies the decay steps from syncedDecay to d.
        void decay(uint32 d, bool huang);
    };
    // The scores of all variables. scores[0] belongs to the sentinel and holds
    // two flags instead: occurrences = 1 while the Huang initialization is
    // pending, activity != 0 once the MOMS phase is over.
    struct Order {
        // Orders variables by decreasing decayed activity, then by increasing index.
        struct Compare {
            explicit Compare(Order* o) : order(o) {}
            bool operator()(Var a, Var b) const {
                uint32 x = order->activity(a), y = order->activity(b);
                return x > y || (x == y && a < b);
            }
            Order* order;
        };
        Order(bool huang, bool moms, bool loops);
        void init(const Solver& s);
        void resetDecay();
        HScore& update(Var v) {
            scores[v].decay(decayCount, useHuang);
            return scores[v];
        }
        uint32 activity(Var v) { return update(v).activity; }
        int32 occurrences(Var v) { return update(v).occurrences; }

        vek_lib::pod_vector<HScore> scores;
        uint32 decayCount;
        bool useHuang;
        bool useMoms;
        bool useLoops;
        bool resetOnInit;
    };

    bool hasTopUnsat(Solver& s);
    bool hasTopUnsat(Solver& s, uint32& maxIdx, uint32 minIdx, Constraint_t::Type t);
    Var getMostActiveFreeVar(const Solver& s);
    Var getTopMoms(const Solver& s);
    Literal selectLiteral(Solver& s, Var v, bool vsids);
    // Raises the activity of var(p); in Huang mode also counts p as an occurrence.
    void bump(Literal p);
    void advanceFirstUnassigned(const Solver& s);
    void setActivityMode() { order.scores[0].activity = 1; }

    Order order;
    VarVec activeCache;        // most active free variables, sorted by Compare
    LitVec openLits;           // free literals of the open nogood found last
    LitVec openLoopLits;       // free literals of the open loop nogood found in the same scan
    uint32 conflictScanPos;    // learnts below this count are still to be scanned; UINT32_MAX = all
    uint32 loopScanPos;        // the same for loop nogoods
    Var firstUnassigned;       // no variable below it is free
    uint32 cachePos;           // position in activeCache of the next candidate
    uint32 cacheLimit;         // capacity of activeCache: 5 times a power of two
    uint32 activitySelections; // MOMS and activity decisions since the last backtrack
    uint32 maxNogoods;         // learnt nogoods examined per decision
};

// Heuristic "vsids". Every variable has a floating-point activity; the
// variables of learnt conflict nogoods and those resolved away in conflict
// analysis gain the current increment, and the increment grows by 1/0.95 per
// conflict (1/stableDecay in the solver's stable mode), which decays all
// other activities relative to them. Decisions are
// on the most active free variable, kept on top of a binary max-heap. Initial
// activities are the MOMS scores scaled into [0, 1].
class BreltVsids : public DecisionHeuristic {
public:
    // loops: learnt loop nogoods raise activities as well.
    explicit BreltVsids(bool loops = false);
    ~BreltVsids() override;
    void startInit(const Solver& s) override;
    void endInit(Solver& s) override;
    void reinit(bool discard) override;
    void resurrect(const Solver& s, Var v) override;
    void simplify(const Solver& s, uint32 st) override;
    void undoUntil(const Solver& s, uint32 st) override;
    void newConstraint(const Solver& s, const Literal* first, uint32 n,
                       Constraint_t::Type t) override;
    void updateReason(const Solver& s, const LitVec& lits, Literal r) override;
    Literal doSelect(Solver& s) override;
    // The literal of the most active variable; the earliest one on ties.
    Literal selectRange(Solver& s, const Literal* first, const Literal* last) override;
    // Keeps the decisions more active than the most active free variable.
    uint32 reusableLevel(Solver& s) override;

    // Read-only views of the scores.
    double activity(Var v) const { return scores[v].activity; }
    int32 occurrenceBalance(Var v) const { return scores[v].occurrences; }
    double increment() const { return inc; }

    struct VarScore {
        double activity;
        int32 occurrences; // positive minus negative occurrences in learnt nogoods
    };
    typedef vek_lib::pod_vector<VarScore> ScoreVec;

private:
    // Indexed binary max-heap of variables by activity. Elements move only
    // on a strictly greater activity, so among equal activities the position
    // in the heap decides and an element inserted earlier stays above.
    // Heap order: the more active variable comes first; equal activities
    // keep their positions.
    struct MoreActive {
        const ScoreVec* scores;
        bool operator()(Var a, Var b) const {
            return (*scores)[a].activity > (*scores)[b].activity;
        }
    };

    Literal selectLiteral(const Solver& s, Var v) const;
    // Adds inc to v's activity; all activities and inc are scaled by 1e-100
    // once one exceeds 1e100, which keeps their order.
    void bump(Var v);

    ScoreVec scores;
    // Holds every free variable; assigned ones leave it lazily.
    vek_lib::indexed_priority_queue<MoreActive> varHeap;
    double inc;
    bool useLoops;
    bool resetOnInit;
};

// Heuristic "vmtf". All variables are kept in one list; each new learnt
// nogood moves up to moveLimit of its variables (lowest decision level
// first, then the most active) to the front, and decisions are on the first
// free variable of the list unless the next free one is clearly more active.
// Activities count conflict participations and lose two bits every 512
// decisions, applied lazily per variable. The list starts in MOMS order.
class BreltVmtf : public DecisionHeuristic {
public:
    // moveLimit: variables moved per conflict nogood (half of it per loop
    // nogood); loops: learnt loop nogoods count like conflict nogoods.
    explicit BreltVmtf(uint32 moveLimit = 8, bool loops = false);
    ~BreltVmtf() override;
    void startInit(const Solver& s) override;
    void endInit(Solver& s) override;
    void reinit(bool discard) override;
    void resurrect(const Solver& s, Var v) override;
    void simplify(const Solver& s, uint32 st) override;
    void undoUntil(const Solver& s, uint32 st) override;
    void newConstraint(const Solver& s, const Literal* first, uint32 n,
                       Constraint_t::Type t) override;
    void updateReason(const Solver& s, const LitVec& lits, Literal r) override;
    Literal doSelect(Solver& s) override;
    // The literal of the most active variable; the earliest one on ties.
    Literal selectRange(Solver& s, const Literal* first, const Literal* last) override;
    // Keeps the decisions listed before the first free variable.
    uint32 reusableLevel(Solver& s) override;

    // The saved literal of v, else the sign of its occurrence balance, else its type literal.
    Literal getLiteral(const Solver& s, Var v) const;

    // Read-only views: activities brought up to date with the decay counter,
    // and the list from its first node (0 ends the list).
    uint32 activity(Var v) const;
    int32 occurrenceBalance(Var v) const { return scores[v].occurrences; }
    uint32 decayCounter() const { return decayCount; }
    Var firstInList() const { return varList.next(VarList::sentinel); }
    Var nextInList(Var v) const { return varList.next(v); }
    bool inList(Var v) const { return varList.linked(v); }

    struct VarScore {
        uint32 activity;
        int32 occurrences;  // positive minus negative occurrences in learnt nogoods
        uint32 syncedDecay; // decayCount when activity was last brought up to date
    };

    // Orders by decision level (a free variable counts as level 0), then by
    // decreasing stored activity.
    struct LessLevel {
        LessLevel(const Solver& a_s, const vek_lib::pod_vector<VarScore>& sc)
            : s(a_s), scores(sc) {}
        bool operator()(Var x, Var y) const;
        const Solver& s;
        const vek_lib::pod_vector<VarScore>& scores;
    };

private:
    // Doubly linked list threaded through an array indexed by variable, so
    // a variable's node is its slot. Slot 0 is the sentinel: its next is the
    // first node, its prev the last.
    class VarList {
    public:
        static constexpr Var sentinel = 0;
        VarList() { clear(); }
        void clear();
        // Provides slots for variables up to v, not linked.
        void grow(Var v);
        bool linked(Var v) const { return v != sentinel && v < links.size() && links[v].linked; }
        Var next(Var v) const { return links[v].next; }
        void pushBack(Var v);
        // Moves the linked v before the first node.
        void moveToFront(Var v);
        void unlink(Var v);

    private:
        struct Link {
            Var prev;
            Var next;
            bool linked;
        };
        void insertAfter(Var pos, Var v);
        void detach(Var v);
        vek_lib::pod_vector<Link> links;
    };

    // The entry of v with its pending decay steps applied.
    VarScore& update(Var v);
    void pushMover(const LessLevel& less, Var v);
    void replaceTopMover(const LessLevel& less, Var v);

    vek_lib::pod_vector<VarScore> scores;
    VarList varList;
    VarVec movers; // the least variables of the nogood being added, as a heap; empty otherwise
    // reusableLevel: per decision level, whether its decision precedes the first free variable.
    vek_lib::pod_vector<uint8> listedAhead;
    Var listFront; // every variable before it in varList is assigned
    uint32 decayCount;
    uint32 moveLimit;
    bool useLoops;
    bool resetOnInit;
};

} // namespace Brelt

#endif
