// The loop nogood of an unfounded set: one constraint for the clauses of all
// atoms of the set, watched like a clause whose atom part counts as one
// literal, so the shared body part is stored and scanned once.

#include "loop_formula.h"

#include "clause.h"
#include "heuristics.h"
#include "solver.h"

#include <algorithm>
#include <new>

namespace Brelt {

LoopFormula* LoopFormula::newLoopFormula(Solver& s, uint32 count, const Literal* bodyLits, uint32 n,
                                         uint32 bodyToWatch) {
    assert(bodyToWatch < n && n <= count);
    void* mem = ::operator new(sizeof(LoopFormula) + (count + 3) * sizeof(Literal));
    return new (mem) LoopFormula(s, count, bodyLits, n, bodyToWatch);
}

LoopFormula::LoopFormula(Solver& s, uint32 count, const Literal* bodyLits, uint32 n,
                         uint32 bodyToWatch)
    : act(count - n + static_cast<uint32>(s.stats.restarts)), end(n + 2), size_(n + 3),
      other(n + 1) {
    Literal* l = lits();
    const Literal sentinel = posLit(sentVar);
    for (uint32 i = 0; i != count + 3; ++i) l[i] = sentinel;
    for (uint32 i = 0; i != n; ++i) l[i + 1] = bodyLits[i].unflagged();
    watchBody(s, bodyToWatch + 1, true);
}

void LoopFormula::destroy() {
    this->~LoopFormula();
    ::operator delete(this);
}

void LoopFormula::addAtom(Literal x, Solver& s) {
    Literal* l = lits();
    const uint32 pos = size_++;
    l[pos] = x.unflagged();
    l[pos].flag();
    s.addWatch(~l[pos].unflagged(), this, 2 * pos);
    if (l[atomPart()].var() == sentVar) l[atomPart()] = l[pos];
}

// The heuristic gets each clause as lits[1 .. end - 1], the scratch slot
// holding the clause's atom, without watch flags.
void LoopFormula::updateHeuristic(Solver& s) {
    Literal* l = lits();
    const uint32 x = atomPart();
    const Literal saved = l[x];
    uint32 flagged[2], numFlagged = 0;
    for (uint32 i = 1; i != x; ++i) {
        if (!l[i].flagged()) continue;
        assert(numFlagged < 2);
        flagged[numFlagged++] = i;
        l[i].unflag();
    }
    for (uint32 i = end + 1; i != size_; ++i) {
        l[x] = l[i].unflagged();
        s.heuristic().newConstraint(s, l + 1, end - 1, Constraint_t::typeLoop);
    }
    l[x] = saved;
    for (uint32 i = 0; i != numFlagged; ++i) l[flagged[i]].flag();
}

// ---------------------------------------------------------------------------
// Watches
// ---------------------------------------------------------------------------

void LoopFormula::watchBody(Solver& s, uint32 pos, bool forward) {
    Literal* l = lits();
    l[pos].flag();
    s.addWatch(~l[pos].unflagged(), this, 2 * pos + forward);
}

void LoopFormula::watchAtoms(Solver& s) {
    Literal* l = lits();
    for (uint32 i = end + 1; i != size_; ++i) {
        l[i].flag();
        s.addWatch(~l[i].unflagged(), this, 2 * i);
    }
}

void LoopFormula::unwatchAtoms(Solver& s, uint32 except) {
    Literal* l = lits();
    for (uint32 i = end + 1; i != size_; ++i) {
        if (i == except || !l[i].flagged()) continue;
        l[i].unflag();
        s.removeWatch(~l[i], this);
    }
}

void LoopFormula::removeWatches(Solver& s) {
    Literal* l = lits();
    for (uint32 i = 1; i != atomPart(); ++i) {
        if (!l[i].flagged()) continue;
        l[i].unflag();
        s.removeWatch(~l[i], this);
    }
    if (l[atomPart()].flagged()) {
        l[atomPart()].unflag();
        unwatchAtoms(s, 0);
    }
}

uint32 LoopFormula::findAtom(const Solver& s, bool falseOnly) const {
    const Literal* l = lits();
    for (uint32 i = end + 1; i != size_; ++i) {
        if (falseOnly ? s.isFalse(l[i]) : !s.isTrue(l[i])) return i;
    }
    return size_;
}

// ---------------------------------------------------------------------------
// Propagation
// ---------------------------------------------------------------------------

// The watched literal at position data / 2 became false. The scan skips
// false literals and stops at the sentinels; the flag bit tells watched
// positions apart. The scratch slot copies the flag state of the atom
// literals, so a copied atom literal keeps the slot consistent.
PropResult LoopFormula::propagate(const Literal&, uint32& data, Solver& s) {
    Literal* l = lits();
    const uint32 x = atomPart();
    if (other == x) {
        const uint32 a = findAtom(s, false);
        if (a == size_) return PropResult(true, true); // the atom part is true
        l[x] = l[a];
    } else if (s.isTrue(l[other])) {
        return PropResult(true, true);
    }
    const uint32 idx = data >> 1;
    uint32 pos = idx;
    if (idx > end) { // an atom literal: its clause is the one meant now
        l[x] = l[idx];
        pos = x;
    }
    uint32 dir = (data & 1u) ? 1u : ~0u; // +1 or -1 in unsigned arithmetic
    for (uint32 pass = 0; pass != 2; ++pass) {
        for (pos += dir;; pos += dir) {
            const Literal y = l[pos];
            if (s.isFalse(y)) continue;
            if (y.var() == sentVar) break;
            if (y.flagged()) {
                other = pos;
                continue;
            }
            if (pos == x) { // the atom part is a candidate unless one of its literals is false
                const uint32 f = findAtom(s, true);
                if (f != size_) {
                    l[x] = l[f];
                    continue;
                }
            }
            if (idx > end) { // the atom part stops being watched
                l[x].unflag();
                unwatchAtoms(s, idx);
            }
            l[idx].unflag();
            if (pos == x) {
                l[x].flag();
                watchAtoms(s);
            } else {
                watchBody(s, pos, dir == 1u);
            }
            return PropResult(true, false);
        }
        pos = std::min(idx, x);
        dir = 0u - dir;
        data ^= 1u;
    }
    if (other != x) return PropResult(s.force(l[other].unflagged(), Antecedent(this)), true);
    for (uint32 i = end + 1; i != size_; ++i) {
        if (!s.force(l[i].unflagged(), Antecedent(this))) return PropResult(false, true);
    }
    return PropResult(true, true);
}

// The body literals are false; unless the atoms were forced, the scratch
// slot holds the false atom literal whose clause implied p.
void LoopFormula::reason(const Literal& p, LitVec& out) {
    const Literal* l = lits();
    for (uint32 i = 1; i != atomPart(); ++i) {
        if (l[i].var() != p.var()) out.push_back(~l[i].unflagged());
    }
    if (other != atomPart()) out.push_back(~l[atomPart()].unflagged());
    ++act;
}

bool LoopFormula::locked(const Solver& s) const {
    const Antecedent self(const_cast<LoopFormula*>(this));
    const Literal* l = lits();
    if (other != atomPart()) return s.isTrue(l[other]) && s.reason(l[other].var()) == self;
    for (uint32 i = end + 1; i != size_; ++i) {
        if (s.isTrue(l[i]) && s.reason(l[i].var()) == self) return true;
    }
    return false;
}

bool LoopFormula::isSatisfied(const Solver& s, LitVec& freeLits) const {
    const Literal* l = lits();
    if (other != atomPart() && s.isTrue(l[other])) return true;
    for (uint32 i = 1; i != atomPart(); ++i) {
        if (s.isTrue(l[i])) {
            other = i;
            return true;
        }
        if (s.value(l[i].var()) == value_free) freeLits.push_back(l[i].unflagged());
    }
    bool allTrue = true;
    for (uint32 i = end + 1; i != size_; ++i) {
        if (s.isTrue(l[i])) continue;
        allTrue = false;
        if (s.value(l[i].var()) == value_free) freeLits.push_back(l[i].unflagged());
    }
    return allTrue;
}

// At level 0 every assignment is final: false body literals go, a true one
// satisfies the formula, true atom literals satisfy their clauses. A false
// atom literal makes the atom part false for good, so that the formula is
// the clause of its bodies; that clause subsumes the other atoms' clauses,
// so only the false atom literal is kept, as a permanently false scratch.
bool LoopFormula::simplify(Solver& s, bool) {
    Literal* l = lits();
    bool changed = false;
    for (uint32 i = 1; i != atomPart() && !changed; ++i) {
        changed = s.value(l[i].var()) != value_free;
    }
    const bool reduced = size_ == end + 2 && s.isFalse(l[end + 1]); // the clause of the bodies
    for (uint32 i = end + 1; i != size_ && !changed && !reduced; ++i) {
        changed = s.value(l[i].var()) != value_free;
    }
    if (!changed) return false;
    removeWatches(s);
    const uint32 falseAtom = findAtom(s, true);
    const uint32 oldEnd = end, oldSize = size_;
    uint32 j = 1;
    for (uint32 i = 1; i != atomPart(); ++i) {
        if (s.isTrue(l[i])) return true;
        if (!s.isFalse(l[i])) l[j++] = l[i];
    }
    const uint32 bodies = j - 1;
    end = bodies + 2;
    size_ = end + 1;
    if (falseAtom != oldSize) {
        l[size_++] = l[falseAtom];
    } else {
        for (uint32 i = oldEnd + 1; i != oldSize; ++i) {
            if (s.value(l[i].var()) == value_free) l[size_++] = l[i];
        }
    }
    if (!hasAtoms()) return true; // every clause has a true atom literal
    l[end] = posLit(sentVar);
    l[atomPart()] = l[end + 1];
    if (bodies < 3) { // short clauses are cheaper than the shared form
        ClauseCreator cc(&s);
        for (uint32 i = end + 1; i != size_; ++i) {
            cc.start(Constraint_t::typeLoop);
            for (uint32 b = 1; b != atomPart(); ++b) cc.add(l[b]);
            cc.add(l[i]).end();
        }
        return true;
    }
    watchBody(s, 1, true);
    watchBody(s, 2, false);
    other = 1;
    return false;
}

} // namespace Brelt
