#ifndef BRELT_WEIGHT_CONSTRAINT_H
#define BRELT_WEIGHT_CONSTRAINT_H

// Cardinality and weight constraints as native constraints.

#include "constraint.h"

namespace Brelt {

// W == (w1*l1 + ... + wn*ln >= bound): a literal W made equivalent to a
// linear condition over literals with positive weights; cardinality
// constraints are the case of all weights 1. W may be a fixed literal (the
// sentinel's positive literal for a plain constraint).
//
// Two sides count assigned weight against a lower value:
//   falseSide  weights of false literals (and 1 once W is true); head ~W.
//              At lower < 1: too much weight is false, so ~W is forced, or,
//              once W is true, the remaining literals are forced true.
//   trueSide   weights of true literals (and 1 once W is false); head W.
//              At lower < 1: enough weight is true, so W is forced, or, once
//              W is false, the remaining literals are forced false.
// A side is ignored while its head is true. The side-c version of a stored
// literal x is x for the false side and ~x for the true side.
//
// Layout: one allocation, the header followed by
//   S words  the literal positions: position 0 holds ~W, positions 1..n the
//            literals, weights descending. Bit 0 of a literal word marks the
//            position as processed (it has a record on the undo stack). In a
//            weighted constraint each literal word is followed by its weight;
//            the weight word of position 0 is the scan cursor, 1 when reset
//            (and position 0 is counted only then, so its weight reads as 1).
//   n+1 words the undo stack, one record per processed position:
//            (word index << 2) | (side << 1) | counted, where counted = 0 means
//            the constraint forced the position's side-c literal.
// S is n + 1, or 2(n + 1) for a weighted constraint; a position is addressed
// by its word index. Sums and lower values are 64-bit: the weights of one
// constraint may add up far beyond the range of an int.
class WeightConstraint final : public Constraint {
public:
    enum ActiveConstraint { falseSide = 0, trueSide = 1 };

    // The only way to create one; at decision level 0. Simplifies lits and
    // bound (see canonicalize), then forces W when the condition is fixed,
    // forces the literals that W's value already decides, creates a clause
    // when one suffices, and a WeightConstraint otherwise. False on a
    // conflict at creation.
    static bool newWeightConstraint(Solver& s, Literal W, WeightLitVec& lits, int64 bound);

    // Rewrites lits and bound in place into an equivalent condition over
    // unassigned literals: literals assigned at level 0 are dropped (true
    // ones lower the bound), zero weights dropped, negative weights turned
    // into positive weights of the complement, duplicates and complementary
    // literals merged, a weight common to all literals divided out;
    // otherwise the literals are sorted by weight, descending, with a stable
    // sort. A merged weight beyond the range of an int is saturated at the
    // bound, or split over several entries of its literal when the bound is
    // beyond that range too. A bound beyond +-2^60, which no sum reaches, is
    // clamped there. Returns the sum of the weights. Throws std::length_error
    // for 2^27 or more literals, more than one constraint can hold.
    static int64 canonicalize(Solver& s, WeightLitVec& lits, int64& bound);

    PropResult propagate(const Literal& p, uint32& data, Solver& s) override;
    void undoLevel(Solver& s) override;
    void reason(const Literal& p, LitVec& out) override;
    bool simplify(Solver& s, bool reinit) override;
    void destroy() override;
    Constraint_t::Type type() const override { return Constraint_t::typeStatic; }
    uint32 estimateComplexity(const Solver& s) const override;

private:
    enum RecordKind { forced = 0, counted = 1 };
    static const uint32 bothSides = 3;

    WeightConstraint(Solver& s, Literal W, const WeightLitVec& lits, int64 bound, int64 sum,
                     bool unweighted);
    ~WeightConstraint() override = default;

    uint32* words() { return reinterpret_cast<uint32*>(this + 1); }
    const uint32* words() const { return reinterpret_cast<const uint32*>(this + 1); }
    uint32 step() const { return 1u + weighted; }
    uint32 numWords() const { return size_ * step(); }
    Literal lit(uint32 k) const { return Literal::fromRep(words()[k]).unflagged(); }
    int weightAt(uint32 k) const { return weighted ? static_cast<int>(words()[k + 1]) : 1; }
    bool processed(uint32 k) const { return (words()[k] & 1u) != 0; }
    static Literal sideLit(uint32 c, Literal x) { return c == falseSide ? x : ~x; }
    Literal head(uint32 c) const { return sideLit(c, lit(0)); }
    bool undoEmpty() const { return undoTop == numWords() - 1; }
    void push(uint32 k, uint32 c, RecordKind kind);

    void addWatch(Solver& s, uint32 k, uint32 c);
    void removeWatch(Solver& s, uint32 k, uint32 c);
    void removeWatches(Solver& s, uint32 c);
    // Counts position k on side c and registers for undo on a new level.
    void updateConstraint(Solver& s, uint32 k, uint32 c);
    // Forces the unprocessed literals of side c too heavy for lower[c].
    bool forceHeavy(Solver& s, uint32 c);

    uint32 size_ : 30;      // literal positions, n + 1
    uint32 active : 2;      // the side that forced something, or bothSides
    uint32 undoTop : 30;    // word index of the top undo record; S - 1 when empty
    uint32 weighted : 1;    // weight words follow the literal words
    uint32 bothWatched : 1; // both sides are watched (W was free at creation)
    int64 lower[2];         // falseSide: sum - bound + 1, trueSide: bound, minus counted weight
};

} // namespace Brelt

#endif
