#ifndef BRELT_MINIMIZE_CONSTRAINT_H
#define BRELT_MINIMIZE_CONSTRAINT_H

// The minimize constraint, through which optimization prunes the search.

#include "constraint.h"

#include <cstdint>
#include <vector>

namespace Brelt {

// Optimization over a lexicographically ordered list of objective levels,
// each a weighted sum of literals to be minimized; level 0 is the most
// significant. The constraint keeps the sum of the weights of the true
// literals of every level and compares the sums with the optima, the bounds
// of the best model so far: an assignment whose sums are lexicographically
// greater than the optima is a conflict, and a free literal whose truth would
// make them so is forced false. Sums compare level by level from level 0; the
// first level whose sum differs from its optimum decides.
//
// After each model the enumerator tightens the optima with setModel. In mode
// 0 (optimization) the next model must be strictly better: every level but
// the last gets the model's sum as its optimum, the last one the sum minus 1.
// In any other mode (all optimal models) equally good models stay allowed:
// every level gets the model's sum. models() counts the models found with the
// current optima.
//
// The values of the best model, as an output prints them, are optimum(i) for
// every level i, except that the last level's value is optimum(i) + 1 in mode
// 0 when that optimum is not noOptimum.
//
// Weights, sums and optima are 64-bit; a level's offset plus any part of its
// weights must stay inside 64 bits. A literal with a negative weight w stands
// for its complement with weight -w plus the constant w, so the sums are
// always the objectives as given. Literals of weight 0 are ignored.
//
// The constraint lives in no constraint list of the solver: its creator owns
// it and hands it to the enumerator (Enumerator::setMinimize). It watches the
// literals of its levels in the solver, so it must outlive the search.
class MinimizeConstraint : public Constraint {
public:
    // The optimum of a level for which no bound is known.
    static constexpr int64 noOptimum = INT64_MAX;

    MinimizeConstraint();

    // Appends a level, less significant than all existing ones. Called at
    // decision level 0 before the search. Literals fixed at level 0 are
    // counted at once and not watched; the variables of the others are
    // frozen. With heuristic, each such variable without a saved value gets
    // the saved value that makes its literal false.
    void minimize(Solver& s, const WeightLitVec& lits, bool heuristic);
    // Adds a constant to a level's sum (an objective's offset); level 0
    // before the search.
    void adjustSum(uint32 level, int64 delta);
    // Bounds a level: models must have sums lexicographically at most the
    // optima. False, and nothing changes, if the level does not exist or the
    // current sums already exceed the optima with the new bound.
    bool setOptimum(uint32 level, int64 value);
    // 0: optimize; any other value: enumerate all optimal models.
    void setMode(int m) { mode_ = m; }
    int mode() const { return mode_; }

    uint32 numRules() const { return static_cast<uint32>(rules.size()); }
    int64 sum(uint32 level) const { return rules[level].sum; }
    int64 optimum(uint32 level) const { return rules[level].opt; }
    uint64 models() const { return models_; }

    // Records the current total assignment as the new optimum and returns
    // the decision level to which the search must go back to find a model
    // that the new optima allow; the maximum value if no level is left, as
    // when everything that counts was fixed at level 0.
    uint32 setModel(Solver& s);
    // setModel, then the solver backtracks chronologically to that level and
    // the constraint forces what the new optima demand (without propagating
    // it). False if no further model can exist.
    bool backtrackFromModel(Solver& s);
    // Forces what the optima demand and propagates to a fixpoint, resolving
    // conflicts on the way (also an assignment that already exceeds the
    // optima). False if the search space below the root level is exhausted.
    bool backpropagate(Solver& s);
    // Decides the complement of the first free literal of the least
    // significant level that has one, else whatever the solver's heuristic
    // chooses. False if every variable is assigned.
    bool select(Solver& s);
    // Lexicographic test from level on: level is advanced to the first level
    // whose sum differs from its optimum, and the result is whether that sum
    // exceeds the optimum (false if all remaining levels are equal).
    bool conflict(uint32& level) const;

    PropResult propagate(const Literal& p, uint32& data, Solver& s) override;
    void undoLevel(Solver& s) override;
    // The reason of a forced literal: the true counted literals of the
    // levels its forcing depended on.
    void reason(const Literal& p, LitVec& out) override;
    // Releases the table used only while levels are added; never obsolete.
    bool simplify(Solver& s, bool reinit) override;
    Constraint_t::Type type() const override { return Constraint_t::typeStatic; }

protected:
    ~MinimizeConstraint() override;

private:
    // A level's literal; negative weights are normalized away, so the weight
    // is positive.
    struct WeightLit {
        Literal lit;
        int64 weight;
    };
    struct MinRule {
        int64 sum; // weight of the counted true literals, plus the offset
        int64 opt;
        vek_lib::pod_vector<WeightLit> lits; // free at creation, weights descending
    };
    // An occurrence of a watched literal: position pos of level rule.
    struct LitRef {
        uint32 rule;
        uint32 pos;
    };
    // An entry of the undo stack. Counted: lit became true and its weights
    // were added; data is its occurrence index, level the most significant
    // level it occurs in. Forced: the constraint forced lit while scanning
    // level; data is the least significant level whose counted literals
    // belong to its reason.
    struct UndoLit {
        Literal lit;
        uint32 data : 31;
        uint32 counted : 1;
        uint32 level;
    };

    // Adds the weights of an occurrence list; returns its most significant level.
    uint32 updateSum(uint32 occurrence);
    // Pushes e and registers the constraint for undo on the current level
    // if e is its first entry there.
    void addUndo(Solver& s, const UndoLit& e);
    // Pops the top entry.
    void popUndo();
    // Scans the active level from activePos and forces the free literals
    // whose truth would exceed the optima; moves on to the next level while
    // a level is fully assigned and equal to its optimum. False if the
    // active level's sum exceeds its optimum.
    bool backpropagate(Solver& s, MinRule* r);
    bool backpropagateActive(Solver& s);
    // The counted literals exceed the optima by themselves: makes their
    // nogood the solver's conflict.
    void setViolation(Solver& s);

    vek_lib::pod_vector<uint32> occurIndex;             // per literal index; only while adding
    std::vector<vek_lib::pod_vector<LitRef>> occurList; // per watched literal, levels ascending
    std::vector<MinRule> rules;
    vek_lib::pod_vector<UndoLit> undo; // undo[0] is a counted sentinel, always assigned
    // Positions in undo, so that a reason is found without walking the
    // forced entries: the counted entries above the sentinel, ascending, and
    // per literal its latest forced entry (the one its reason starts from; a
    // variable may have a forced entry of each sign).
    vek_lib::pod_vector<uint32> countedAt;
    vek_lib::pod_vector<uint32> forcedAt;
    LitVec violation; // scratch of setViolation
    uint64 models_;
    uint32 activeIndex; // most significant level that may still constrain the search
    uint32 activePos;   // where the scan of the active level resumes
    int mode_;
};

} // namespace Brelt

#endif
