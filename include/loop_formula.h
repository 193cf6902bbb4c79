#ifndef BRELT_LOOP_FORMULA_H
#define BRELT_LOOP_FORMULA_H

// The loop nogood that the unfounded-set check learns from an unfounded set.

#include "constraint.h"

namespace Brelt {

// The learnt nogood of a whole unfounded set: for atom literals x1 .. xk
// (the negated atoms of the set) and body literals B1 .. Bn it stands for
// the k clauses (B1 v .. v Bn v xi), stored once with the body part shared.
// Equivalently it is the one disjunction B1 v .. v Bn v X, where the atom
// part X is true when every xi is true and false as soon as one xi is false.
//
// Layout: one allocation, the header followed by the literal array
//   0             sentinel literal (stops backward scans)
//   1 .. n        the body literals, in the order given
//   end - 1       scratch slot: one atom literal, the one whose clause is meant
//   end = n + 2   sentinel literal (stops forward scans)
//   end + 1 ..    the atom literals
// Bit 0 of a stored literal marks a watched position. Two positions are
// watched: two body literals, or one body literal and the atom part; the
// atom part is watched by flagging the scratch slot and watching every atom
// literal. A watch's datum is 2 * pos + d for a body literal (d = 1: the
// replacement search goes forward first) and 2 * pos for an atom literal.
// The body literals are pairwise distinct, the atom literals too, and no
// atom literal is a body literal (its complement may be: that atom's clause
// is a tautology then).
class LoopFormula final : public LearntConstraint {
public:
    // A formula with room for count literals: the n >= 1 body literals and
    // count - n atoms to be added with addAtom. bodyLits[bodyToWatch] is
    // watched; the atom part becomes the second watch with the first atom.
    // The caller adds it to the solver's learnt nogoods (Solver::addLearnt).
    static LoopFormula* newLoopFormula(Solver& s, uint32 count, const Literal* bodyLits, uint32 n,
                                       uint32 bodyToWatch);

    // Adds atom literal x, watched as part of the atom part.
    void addAtom(Literal x, Solver& s);
    // Reports each of the clauses (B1 .. Bn, xi) to the decision heuristic.
    void updateHeuristic(Solver& s);
    // Number of body and atom literals.
    uint32 size() const { return size_ - 3; }

    PropResult propagate(const Literal& p, uint32& data, Solver& s) override;
    void reason(const Literal& p, LitVec& out) override;
    bool simplify(Solver& s, bool reinit) override;
    void destroy() override;
    Constraint_t::Type type() const override { return Constraint_t::typeLoop; }
    bool locked(const Solver& s) const override;
    void removeWatches(Solver& s) override;
    uint32 activity() const override { return act; }
    void decreaseActivity() override { act >>= 1; }
    bool isSatisfied(const Solver& s, LitVec& freeLits) const override;

private:
    LoopFormula(Solver& s, uint32 count, const Literal* bodyLits, uint32 n, uint32 bodyToWatch);
    ~LoopFormula() override = default;

    Literal* lits() { return reinterpret_cast<Literal*>(this + 1); }
    const Literal* lits() const { return reinterpret_cast<const Literal*>(this + 1); }
    uint32 atomPart() const { return end - 1; }
    bool hasAtoms() const { return size_ > end + 1; }
    // Position of the first atom literal that is false (falseOnly) or not
    // true (otherwise); size_ if there is none.
    uint32 findAtom(const Solver& s, bool falseOnly) const;
    void watchBody(Solver& s, uint32 pos, bool forward);
    void watchAtoms(Solver& s);
    void unwatchAtoms(Solver& s, uint32 except);

    uint32 act;           // activity
    uint32 end;           // position of the sentinel after the scratch slot
    uint32 size_;         // one past the last atom literal
    mutable uint32 other; // the other watch or the last true literal found; end - 1: atom part
};

} // namespace Brelt

#endif
