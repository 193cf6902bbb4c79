#ifndef BRELT_WEIGHT_CONSTRAINT_H
#define BRELT_WEIGHT_CONSTRAINT_H

// Cardinality and weight constraints as native constraints.

#include "constraint.h"

#include <type_traits>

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
//            weighted constraint each literal word is followed by its weight
//            in weightWords words: one, or two (low word first) when the
//            largest weight needs more than 32 bits. The first weight word
//            of position 0 is the scan cursor, 1 when reset (and position 0
//            is counted only then, so its weight reads as 1; a second word
//            there is 0).
//   n+1 words the undo stack, one record per processed position:
//            (word index << 2) | (side << 1) | counted, where counted = 0 means
//            the constraint forced the position's side-c literal.
// S is (1 + weightWords)(n + 1); a position is addressed by its word index.
// Weights, sums and lower values are 64-bit: the weights of one constraint
// may add up to 2^63 - 1.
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
    // sort. A weight beyond INT_MAX is lowered to the larger of the bound
    // and INT_MAX. A bound that every assignment reaches (or none) leaves no
    // literal and the bound 0 (or 1). Returns the sum of the weights. Throws
    // std::length_error for 2^27 or more literals, more than one constraint
    // can hold, and std::overflow_error when the magnitudes of the weights
    // add up beyond 2^63 - 1.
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
                     uint32 weightWords);
    ~WeightConstraint() override = default;

    uint32* words() { return reinterpret_cast<uint32*>(this + 1); }
    const uint32* words() const { return reinterpret_cast<const uint32*>(this + 1); }
    uint32 step() const { return 1u + weightWords; }
    uint32 numWords() const { return size_ * step(); }
    Literal lit(uint32 k) const { return Literal::fromRep(words()[k]).unflagged(); }
    // The hot operations are compiled once for each layout, WW weight words
    // a position, so that none of them tests the layout for every weight;
    // byLayout calls f with std::integral_constant<uint32, weightWords>.
    template <class F> decltype(auto) byLayout(F f) const;
    template <uint32 WW> int64 weightOf(uint32 k) const;
    bool processed(uint32 k) const { return (words()[k] & 1u) != 0; }
    static Literal sideLit(uint32 c, Literal x) { return c == falseSide ? x : ~x; }
    Literal head(uint32 c) const { return sideLit(c, lit(0)); }
    bool undoEmpty() const { return undoTop == numWords() - 1; }
    void push(uint32 k, uint32 c, RecordKind kind);

    void addWatch(Solver& s, uint32 k, uint32 c);
    void removeWatch(Solver& s, uint32 k, uint32 c);
    void removeWatches(Solver& s, uint32 c);
    // Counts position k on side c and registers for undo on a new level.
    template <uint32 WW> void updateConstraint(Solver& s, uint32 k, uint32 c);
    template <uint32 WW> PropResult propagateIn(uint32 data, Solver& s);
    // Forces the unprocessed literals of side c too heavy for lower[c].
    template <uint32 WW> bool forceHeavy(Solver& s, uint32 c);
    template <uint32 WW> void undoLevelIn(Solver& s);

    uint32 size_ : 30;      // literal positions, n + 1
    uint32 active : 2;      // the side that forced something, or bothSides
    uint32 undoTop : 29;    // word index of the top undo record; S - 1 when empty
    uint32 weightWords : 2; // weight words behind each literal word: 0, 1 or 2
    uint32 bothWatched : 1; // both sides are watched (W was free at creation)
    int64 lower[2];         // falseSide: sum - bound + 1, trueSide: bound, minus counted weight
};

template <class F> inline decltype(auto) WeightConstraint::byLayout(F f) const {
    switch (weightWords) {
    case 0:
        return f(std::integral_constant<uint32, 0>());
    case 1:
        return f(std::integral_constant<uint32, 1>());
    default:
        return f(std::integral_constant<uint32, 2>());
    }
}

template <uint32 WW> inline int64 WeightConstraint::weightOf(uint32 k) const {
    if constexpr (WW == 0) {
        return 1;
    } else if constexpr (WW == 1) {
        return words()[k + 1];
    } else {
        return int64(words()[k + 1] | uint64(words()[k + 2]) << 32);
    }
}

} // namespace Brelt

#endif
