#ifndef BRELT_CLAUSE_H
#define BRELT_CLAUSE_H

// Clauses, the bulk of every problem: the creator through which each clause
// enters the solver, and the constraint of clauses of more than three literals.

#include "solver.h"

#include <algorithm>

namespace Brelt {

// The single entry point for creating clauses: filters literals against the
// top-level assignment, chooses the watched positions and dispatches to the
// solver's inline storage (sizes 1 to 3) or to a Clause object.
class ClauseCreator {
public:
    explicit ClauseCreator(Solver* s = nullptr);
    void setSolver(Solver& s) { solver = &s; }

    ClauseCreator& start(Constraint_t::Type t = Constraint_t::typeStatic);
    // Starts a learnt clause whose literal p is to be asserted.
    ClauseCreator& startAsserting(Constraint_t::Type t, const Literal& p);
    // Drops p if it is false at level 0; marks the clause satisfied if it is true there.
    ClauseCreator& add(const Literal& p);
    // Removes duplicates, detects tautologies and picks the second watch.
    void simplify();
    // Creates the clause unless it is satisfied; false on a conflict.
    bool end(Constraint** out = nullptr);

    Literal& operator[](uint32 i) { return literals[i]; }
    Literal operator[](uint32 i) const { return literals[i]; }
    uint32 size() const { return literals.size(); }
    const LitVec& lits() const { return literals; }
    uint32 secondWatch() const { return swIndex; }
    bool satisfied() const { return sat != 0; }
    Constraint_t::Type type() const { return type_; }

    // lits[0] is the first watch and lits[swIndex] the second. A learnt clause
    // whose second watch is false asserts lits[0].
    // glue: distinct decision levels of a learnt clause; UINT32_MAX = its size.
    static bool createClause(Solver& s, Constraint_t::Type t, const LitVec& lits,
                             uint32 swIndex = 0, Constraint** out = nullptr,
                             uint32 glue = UINT32_MAX);

private:
    Solver* solver;
    LitVec literals;
    Constraint_t::Type type_;
    uint32 swIndex : 30;
    uint32 sat : 1;
    uint32 asserting : 1;
};

// A clause of more than three literals, static or learnt, with two watches.
//
// Layout: one allocation, the header below followed by a word block
//   [activity]  learnt clauses only: reason uses, halved per reduction
//   [glue word] learnt clauses only: bits 0-23 glue (capped), bits 24-29
//               glue reductions since the last use as a reason (capped at
//               63), bit 30 vivified, bit 31 used as a reason since the
//               last reduction
//   1           leading end marker (sentinel literal with the flag bit)
//   l1 .. ln    the active literals; watched ones carry the flag bit
//   1           trailing end marker, or in a contracted clause the cut
//               marker (~h1 with the flag bit), then h2 .. hk and the end marker
// Contraction hides literals that are false at low levels behind the cut
// marker; they come back when those levels are undone. A watch's datum is
// pos * 2 + d: pos the word position of the watched literal, d = 1 if the
// replacement search goes towards higher positions first. Its watches are
// clause watches (Solver::addClauseWatch), which the solver propagates through
// propagateWatch without a virtual call.
class Clause final : public LearntConstraint {
public:
    static Clause* newClause(Solver& s, const LitVec& lits);
    // glue is capped at the size; UINT32_MAX stands for an unknown glue.
    static Clause* newLearntClause(Solver& s, const LitVec& lits, Constraint_t::Type t,
                                   uint32 swIndex, uint32 glue = UINT32_MAX);
    // Active part lits[0, tail); lits[tail] becomes the cut marker. The caller
    // takes care of undo registration for the hidden literals.
    static Clause* newContractedClause(Solver& s, const LitVec& lits, uint32 swIndex, uint32 tail);

    // The watched literal at word position data >> 1 became false and the
    // watch's blocker is not true: the caller has tested it. blocker becomes
    // the literal the watch may skip on while it is true; its flag is kept.
    PropResult propagateWatch(uint32& data, Literal& blocker, Solver& s);
    PropResult propagate(const Literal& p, uint32& data, Solver& s) override;
    void undoLevel(Solver& s) override;
    void reason(const Literal& p, LitVec& out) override;
    bool simplify(Solver& s, bool reinit) override;
    void destroy() override;
    Constraint_t::Type type() const override { return Constraint_t::Type(sizeType >> 30); }
    bool locked(const Solver& s) const override;
    void removeWatches(Solver& s) override;
    uint32 activity() const override { return learnt() ? words()[0] : 0; }
    void decreaseActivity() override {
        if (learnt()) words()[0] >>= 1;
    }
    bool isSatisfied(const Solver& s, LitVec& freeLits) const override;
    uint32 glue() const override { return learnt() ? words()[1] & glueMask : UINT32_MAX; }
    void noteReasonUse(uint32 g) override;
    // Also counts the reductions since the last use: reset on a use, else one more.
    bool clearUsed() override;
    // Glue reductions in a row that found the clause unused as a reason.
    uint32 idleReductions() const override {
        return learnt() ? (words()[1] & idleMask) >> idleShift : 0;
    }
    bool vivified() const { return learnt() && (words()[1] & vivifiedBit) != 0; }
    // Takes over activity, glue (capped at the size) and the marks of the
    // learnt clause o.
    void copyLearntState(const Clause& o);
    void markVivified() {
        if (learnt()) words()[1] |= vivifiedBit;
    }

    // Number of active literals.
    uint32 size() const { return sizeType & sizeMask; }
    // Active literal i, without the watch flag.
    Literal operator[](uint32 i) const { return lits()[i].unflagged(); }
    bool learnt() const { return type() != Constraint_t::typeStatic; }
    bool contracted() const { return lits()[size()] != endMarker(); }
    // Appends the active literals and then the hidden ones.
    void toLits(LitVec& out) const;
    // Forgets the hidden literals of a contracted clause for good.
    void dropTail();

private:
    static const uint32 sizeMask = (1u << 30) - 1;
    static constexpr uint32 glueMask = (1u << 24) - 1;
    static constexpr uint32 idleShift = 24;
    static constexpr uint32 idleMask = 63u << idleShift;
    static constexpr uint32 vivifiedBit = 1u << 30;
    static constexpr uint32 usedBit = 1u << 31;
    static Literal endMarker() { return Literal::fromRep(1u); }
    static Clause* allocate(uint32 numLits, Constraint_t::Type t);
    Clause(const LitVec& lits, uint32 end, Constraint_t::Type t);
    ~Clause() override = default;

    uint32* words() { return reinterpret_cast<uint32*>(this + 1); }
    const uint32* words() const { return reinterpret_cast<const uint32*>(this + 1); }
    // Words before the leading end marker: activity and glue word.
    uint32 learntWords() const { return learnt() ? 2u : 0u; }
    void setGlue(uint32 g, bool used) {
        words()[1] = std::min(g, glueMask) | (used ? usedBit : 0u);
    }
    // The first active literal; lits()[-1] is the leading end marker.
    Literal* lits() { return reinterpret_cast<Literal*>(words() + 1 + learntWords()); }
    const Literal* lits() const {
        return reinterpret_cast<const Literal*>(words() + 1 + learntWords());
    }
    uint32 posOf(uint32 i) const { return i + 1 + learntWords(); }
    void setSize(uint32 n) { sizeType = (sizeType & ~sizeMask) | n; }
    void initWatches(Solver& s);
    void watchPair(Solver& s, uint32 a, uint32 b);
    void contract(Solver& s);
    void restoreCut(Solver& s, bool unregister);
    uint32 totalLits() const;

    uint32 sizeType; // bits 0-29 active size, bits 30-31 Constraint_t::Type
    Literal cache;   // blocking literal: if true, the clause is satisfied
};

// Scans for a replacement in direction data & 1 first, then in the other one;
// the end markers carry the flag bit, so the scan needs no bounds checks.
// Defined here so that unitPropagate inlines it.
//
// The clause's cache is shared by both watches and may be true while this
// watch's blocker is another literal. The watch then stays where it is: a
// scan would move it to a free literal instead, a different watch state that
// changes every later search step.
inline PropResult Clause::propagateWatch(uint32& data, Literal& blocker, Solver& s) {
    if (s.isTrue(cache)) {
        blocker = cache;
        blocker.flag();
        return PropResult(true, true);
    }
    Literal* w = reinterpret_cast<Literal*>(words());
    const uint32 start = data >> 1;
    const uint32 lead = learntWords();
    const uint32 tail = lead + size() + 1;
    uint32 dir = (data & 1u) ? 1u : ~0u; // +1 or -1 in unsigned arithmetic
    for (uint32 turns = 0;;) {
        for (uint32 pos = start + dir;; pos += dir) {
            const Literal x = w[pos];
            if (s.isFalse(x)) continue;
            if (!x.flagged()) { // replacement found
                w[start].unflag();
                w[pos].flag();
                s.addClauseWatch(~x, this, pos * 2 + (dir == 1u), cache);
                return PropResult(true, false);
            }
            if (pos == lead || pos == tail) break;
            cache = x.unflagged(); // the other watch
        }
        if (++turns == 2) break;
        dir = 0u - dir;
        data ^= 1u;
    }
    blocker = cache;
    blocker.flag();
    return PropResult(s.force(cache, Antecedent(this)), true);
}

} // namespace Brelt

#endif
