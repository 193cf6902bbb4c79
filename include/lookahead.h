#ifndef BRELT_LOOKAHEAD_H
#define BRELT_LOOKAHEAD_H

// Failed-literal detection as a post propagator, and the unit heuristic that
// decides by its scores.

#include "heuristics.h"

namespace Brelt {

// What lookahead measured for the two literals of one variable, in one word:
// clang-format off
//   bits 0-13   score of the positive literal
//   bits 14-27  score of the negative literal
//   bit  28     positive literal seen: assigned while another literal was tested
//   bit  29     negative literal seen
//   bit  30     positive literal tested
//   bit  31     negative literal tested
// clang-format on
// The score of a tested literal is the number of literals its propagation
// assigns; a literal that is only seen carries the smallest score of the
// tested literals that implied it, an upper bound of its own.
class TestScore {
public:
    static constexpr uint32 maxScore = (1u << 14) - 1;

    TestScore() : word(0) {}
    uint32 posScore() const { return word & maxScore; }
    uint32 negScore() const { return (word >> 14) & maxScore; }
    uint32 score(Literal p) const { return p.sign() ? negScore() : posScore(); }
    uint32 maxOf() const { return negScore() > posScore() ? negScore() : posScore(); }
    uint32 minOf() const { return negScore() < posScore() ? negScore() : posScore(); }
    // The literal of the larger score; the positive one on a tie.
    Literal bestLiteral(Var v) const { return Literal(v, negScore() > posScore()); }
    bool seen(Literal p) const { return (word & (seenPos << p.sign())) != 0; }
    bool seenAny() const { return (word & (3u * seenPos)) != 0; }
    bool tested(Literal p) const { return (word & (testedPos << p.sign())) != 0; }
    bool testedBoth() const { return (word & (3u * testedPos)) == 3u * testedPos; }
    // Sets the score of p, capped at maxScore.
    void setScore(Literal p, uint32 sc);
    void markSeen(Literal p) { word |= seenPos << p.sign(); }
    void markTested(Literal p) { word |= testedPos << p.sign(); }
    void clear() { word = 0; }

private:
    static constexpr uint32 seenPos = 1u << 28;
    static constexpr uint32 testedPos = 1u << 30;
    static uint32 shift(Literal p) { return p.sign() ? 14u : 0u; }
    uint32 word;
};
static_assert(sizeof(TestScore) == 4 && std::is_trivially_copyable_v<TestScore>);

// The scores of the literals tested since the last reset and the best
// variable among them. Every variable with a non-zero word is in deps.
struct ScoreLook {
    // Kinds of variables: atoms 1, bodies 2, a variable that stands for both 3.
    static uint32 kindOf(const Solver& s, Var v);

    // [first, last) are the literals that the test of *first assigned.
    void scoreLits(const Solver& s, const Literal* first, const Literal* last);
    // The literals of [first, last) whose variable has the NAnt flag.
    uint32 countNant(const Solver& s, const Literal* first, const Literal* last) const;
    // scType 0: the larger maximum; scType 1: the larger minimum, then maximum.
    bool greater(Var a, Var b) const;
    void clearDeps();

    vek_lib::pod_vector<TestScore> scores; // one per variable, 0 = the sentinel
    VarVec deps;                           // the variables whose word is set
    uint32 types = 0;                      // kinds of variables whose implied literals are scored
    Var best = 0;                          // the best variable so far, 0 = none
    uint32 scType = 0;                     // 0: best is the largest max score, 1: min score
    bool addDeps = true;                   // record implied literals and update best
    bool nant = false;                     // count only literals of NAnt variables
};

// Failed-literal detection: at each propagation fixpoint the candidate
// literals are assumed one by one; a literal whose propagation conflicts is
// failed, the conflict is learnt and resolved as any other, so that its
// complement becomes implied. Each successful test scores its literal.
//
// The candidates form a circular list behind listHead. A candidate whose
// variable is assigned is moved to the removed chain, which holds the nodes
// removed at the highest level first; levelMarks[d] is the last node removed
// at level d (removedHead if none was). Undoing level d moves its nodes back
// in O(1). listHead and listTail are never removed, so nodes can be
// appended after listTail at any time.
class Lookahead : public PostPropagator {
public:
    enum Type { atom = 0, body = 1, hybrid = 2, no = 3 };

    Lookahead();

    // A level undone, or from Solver::test the test level before its undo.
    void undoLevel(Solver& s) override;
    uint32 priority() const override { return priorityLookahead; }
    bool propagateFixpoint(Solver& s) override;
    // One pass over the candidates; false on a failed literal, with the
    // solver at its test level in the conflict.
    bool propagate(Solver& s) override;
    using PostPropagator::propagate;

    // Tests p unless it is seen, and ~p too if p carries the flag bit
    // (unless seen); false as soon as a test fails.
    bool test(Solver& s, Literal p);
    // Tests p itself, at a new level above the current one.
    bool testLiteral(Solver& s, Literal p);
    void append(Literal p, bool both);
    void enable(Solver& s);
    void disable(Solver& s);

    ScoreLook score;

protected:
    ~Lookahead() override;

private:
    struct LitNode {
        Literal lit; // the flag bit: test both literals of the variable
        LitNode* next;
    };
    static constexpr int disabledState = -2;
    static constexpr int enabledState = -1;

    // Moves the removed nodes from the front of the chain up to m back to
    // the front of the candidate list.
    void splice(LitNode* m);
    // Drops the level marks above level dl, splicing their nodes back.
    void undoMarksAbove(uint32 dl);

    vek_lib::pod_vector<LitNode*> levelMarks; // per decision level; null = not visited
    LitNode listHead;    // sentinel of the candidates, on the always-true variable 0
    LitNode removedHead; // sentinel of the removed chain
    LitNode* listTail;
    LitNode* scanStart; // where the next pass starts: the last failed literal
    // disabledState, enabledState, or the trail size after the last
    // complete pass at level 0 (that pass is not repeated).
    int state;
};

// Decisions by lookahead (heuristic "unit"), or, wrapping another heuristic,
// failed-literal detection under that heuristic's decisions: for the whole
// search, or only until the first `initial` decisions have been made by
// lookahead. A lookahead decision goes to the variable whose weaker literal
// assigns the most literals (atom and body lookahead), or whose stronger one
// does (hybrid), so that both branches simplify the problem.
//
// The lookahead is a post propagator and, while installed, belongs to the
// solver; once the limit is used up it is removed and destroyed.
class UnitHeuristic : public DecisionHeuristic {
public:
    // fallback (owned) is the wrapped heuristic, null for "unit"; initial is
    // the number of lookahead decisions before it takes over, -1 = none.
    UnitHeuristic(Lookahead::Type t, bool nant, DecisionHeuristic* fallback, int initial);
    ~UnitHeuristic() override;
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

private:
    // The lookahead decision.
    Literal heuristic(Solver& s);
    // After a failed test: the failed literal, with the solver back at dl.
    Literal failedLiteral(Solver& s, uint32 dl);
    // The solver's heuristic becomes the fallback; this object is destroyed.
    void suicide(Solver& s);

    Lookahead* look;
    DecisionHeuristic* fallback;
    int limit;      // lookahead decisions still to make; -1 = no limit
    int savedLimit; // limit + 1 kept for the next incremental step; 0 = none
    Literal topLit; // the last decision chosen at level 0
    Lookahead::Type lookType;
    bool nantAtoms; // atom lookahead with nant requested
};

inline void TestScore::setScore(Literal p, uint32 sc) {
    if (sc > maxScore) sc = maxScore;
    word = (word & ~(maxScore << shift(p))) | (sc << shift(p));
}

} // namespace Brelt

#endif
