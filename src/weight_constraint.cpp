// Cardinality and weight constraints as native constraints: a canonical form
// on creation, then the weight of true and of false literals counted on two
// sides, each forcing its head or the remaining literals at its bound.

#include "weight_constraint.h"

#include "clause.h"
#include "heuristics.h"
#include "solver.h"

#include <algorithm>
#include <climits>
#include <new>
#include <stdexcept>
#include <vector>

namespace Brelt {

namespace {
// Literal positions one constraint can hold: with three words a position,
// undo records shift a word index below 2^29 by 2 bits and undoTop has 29
// bits.
const uint32 maxPositions = 1u << 27;

struct Term {
    Literal lit;
    uint32 first; // input position of the variable's first occurrence
    int64 weight;
};

// The least integer q with q * w >= b, for w > 0, without the overflow of
// (b + w - 1) / w; division truncates towards zero, the ceiling for b <= 0.
int64 ceilDiv(int64 b, int64 w) { return b > 0 ? (b - 1) / w + 1 : b / w; }
} // namespace

// ---------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------

int64 WeightConstraint::canonicalize(Solver& s, WeightLitVec& lits, int64& bound) {
    if (lits.size() >= maxPositions) throw std::length_error("weight constraint too large");
    // The sum lies in [low, high]. Inside that range every rewrite below
    // moves the bound by at most high - low, so it stays inside 64 bits.
    int64 low = 0, high = 0;
    for (const WeightLiteral& x : lits) {
        const int64 w = x.weight;
        if (w == INT64_MIN || (w < 0 ? -w : w) > INT64_MAX - (high - low)) {
            throw std::overflow_error("weight constraint sum beyond 63 bits");
        }
        (w < 0 ? low : high) += w;
    }
    if (bound <= low || bound > high) { // decided without looking at the literals
        lits.clear();
        bound = bound <= low ? 0 : 1;
        return 0;
    }
    std::vector<Term> terms;
    terms.reserve(lits.size());
    for (uint32 i = 0; i != lits.size(); ++i) {
        Literal x = lits[i].lit;
        int64 w = lits[i].weight;
        if (w < 0) { // -w*x == w*~x - w
            x = ~x;
            w = -w;
            bound += w;
        }
        if (w == 0) continue;
        if (s.value(x.var()) != value_free) {
            if (s.isTrue(x)) bound -= w;
            continue;
        }
        terms.push_back(Term{x, i, w});
    }
    // Merge the entries of one variable: P*x + N*~x == N + (P - N)*x.
    std::stable_sort(terms.begin(), terms.end(),
                     [](const Term& a, const Term& b) { return a.lit.var() < b.lit.var(); });
    uint32 j = 0;
    for (uint32 i = 0; i != terms.size();) {
        Term t = terms[i];
        int64 net = 0;
        for (; i != terms.size() && terms[i].lit.var() == t.lit.var(); ++i) {
            if (terms[i].lit == t.lit) {
                net += terms[i].weight;
            } else {
                net -= terms[i].weight;
                bound -= terms[i].weight;
            }
        }
        if (net < 0) {
            t.lit = ~t.lit;
            bound -= net;
            net = -net;
        }
        if (net == 0) continue;
        t.weight = net;
        terms[j++] = t;
    }
    terms.resize(j);
    std::sort(terms.begin(), terms.end(),
              [](const Term& a, const Term& b) { return a.first < b.first; });
    lits.clear();
    if (terms.empty()) return 0;
    // Any weight of at least the bound is equivalent to the bound itself: a
    // weight beyond INT_MAX is lowered to the bound, or to INT_MAX when the
    // bound is smaller, so that it fits one word where it can. Lowered
    // weights may become equal, so this comes before the test for a
    // cardinality constraint.
    const int64 cap = std::max<int64>(bound, INT_MAX);
    int64 minW = INT64_MAX, maxW = 0;
    for (Term& t : terms) {
        t.weight = std::min(t.weight, cap);
        minW = std::min(minW, t.weight);
        maxW = std::max(maxW, t.weight);
    }
    if (minW == maxW) { // a cardinality constraint in input order
        if (minW != 1) bound = ceilDiv(bound, minW);
        for (const Term& t : terms) lits.push_back(WeightLiteral{t.lit, 1});
        return lits.size();
    }
    int64 sum = 0;
    for (const Term& t : terms) {
        sum += t.weight;
        lits.push_back(WeightLiteral{t.lit, t.weight});
    }
    std::stable_sort(lits.begin(), lits.end(), [](const WeightLiteral& a, const WeightLiteral& b) {
        return a.weight > b.weight;
    });
    return sum;
}

bool WeightConstraint::newWeightConstraint(Solver& s, Literal W, WeightLitVec& lits, int64 bound) {
    assert(s.decisionLevel() == 0);
    int64 sum = canonicalize(s, lits, bound);
    if (bound <= 0) return s.addUnary(W);
    if (sum < bound) return s.addUnary(~W);
    if (s.value(W.var()) != value_free) {
        // Literals heavy enough to decide the condition alone are fixed now.
        const bool holds = s.isTrue(W);
        const int64 heavy = holds ? sum - bound + 1 : bound;
        uint32 i = 0;
        for (; i != lits.size() && lits[i].weight >= heavy; ++i) {
            if (!s.addUnary(holds ? lits[i].lit : ~lits[i].lit)) return false;
            if (holds) bound -= lits[i].weight;
            sum -= lits[i].weight;
        }
        lits.erase(lits.begin(), lits.begin() + i);
        if (bound <= 0 || sum < bound) return true;
        const int64 w = lits[0].weight;
        if (w != 1 && lits.back().weight == w) {
            bound = ceilDiv(bound, w);
            sum = lits.size();
            for (WeightLiteral& x : lits) x.weight = 1;
        }
        if (bound == 1) { // W holds (a false W would have fixed every literal)
            ClauseCreator cc(&s);
            cc.start();
            for (const WeightLiteral& x : lits) cc.add(x.lit);
            return cc.end();
        }
    }
    // The weights descend: lits[0] has the largest.
    const uint32 weightWords = lits[0].weight == lits.back().weight ? 0
                               : lits[0].weight > int64(UINT32_MAX) ? 2
                                                                    : 1;
    const uint32 size = lits.size() + 1;
    const uint32 numWords = size * (1 + weightWords) + size; // literal words and undo stack
    void* mem = ::operator new(sizeof(WeightConstraint) + numWords * sizeof(uint32));
    s.addConstraint(new (mem) WeightConstraint(s, W, lits, bound, sum, weightWords));
    return !s.hasConflict();
}

WeightConstraint::WeightConstraint(Solver& s, Literal W, const WeightLitVec& lits, int64 bound,
                                   int64 sum, uint32 a_weightWords)
    : size_(lits.size() + 1), active(bothSides), undoTop(0), weightWords(a_weightWords),
      bothWatched(s.value(W.var()) == value_free) {
    lower[falseSide] = sum - bound + 1;
    lower[trueSide] = bound;
    const uint32 S = numWords();
    undoTop = S - 1;
    uint32* w = words();
    // Until the first record, the undo area lists W, l1 .. ln for the heuristic.
    uint32* plain = w + S;
    w[0] = (~W).rep();
    if (weightWords != 0) w[1] = 1;
    if (weightWords == 2) w[2] = 0;
    plain[0] = W.rep();
    if (!bothWatched) active = s.isTrue(W) ? falseSide : trueSide;
    for (uint32 i = 1; i != size_; ++i) {
        const WeightLiteral& x = lits[i - 1];
        const uint32 k = i * step();
        w[k] = x.lit.rep();
        if (weightWords != 0) w[k + 1] = static_cast<uint32>(x.weight);
        if (weightWords == 2) w[k + 2] = static_cast<uint32>(uint64(x.weight) >> 32);
        plain[i] = x.lit.rep();
        if (bothWatched || active == falseSide) addWatch(s, k, falseSide);
        if (bothWatched || active == trueSide) addWatch(s, k, trueSide);
        s.setFrozen(x.lit.var(), true);
    }
    s.setFrozen(W.var(), true);
    s.heuristic().newConstraint(s, reinterpret_cast<const Literal*>(plain), size_,
                                Constraint_t::typeStatic);
    if (bothWatched) {
        addWatch(s, 0, falseSide);
        addWatch(s, 0, trueSide);
    } else { // count W's value at once, as if its watch had fired
        uint32 data = active;
        propagate(W, data, s);
    }
}

void WeightConstraint::destroy() {
    this->~WeightConstraint();
    ::operator delete(this);
}

// ---------------------------------------------------------------------------
// Watches and undo records
// ---------------------------------------------------------------------------

// The false side acts when the position's literal becomes false, the true
// side when it becomes true; the side's head blocks the watch, since a side
// is ignored while its head is true.
void WeightConstraint::addWatch(Solver& s, uint32 k, uint32 c) {
    const Literal x = lit(k);
    s.addWatch(c == falseSide ? ~x : x, this, 2 * k + c, head(c));
}

void WeightConstraint::removeWatch(Solver& s, uint32 k, uint32 c) {
    const Literal x = lit(k);
    s.removeWatch(c == falseSide ? ~x : x, this);
}

void WeightConstraint::removeWatches(Solver& s, uint32 c) {
    for (uint32 k = 0; k < numWords(); k += step()) removeWatch(s, k, c);
}

void WeightConstraint::push(uint32 k, uint32 c, RecordKind kind) {
    assert(!processed(k) && uint32(undoTop) + 1 < numWords() + size_);
    uint32* w = words();
    w[k] |= 1u;
    w[++undoTop] = (k << 2) | (c << 1) | kind;
}

// Records are pushed in trail order, so the constraint is registered for
// undo on a level exactly when its first record of that level is pushed.
template <uint32 WW> void WeightConstraint::updateConstraint(Solver& s, uint32 k, uint32 c) {
    assert(k != 0 || WW == 0 || words()[1] == 1);
    const uint32 dl = s.decisionLevel();
    if (dl != 0 && (undoEmpty() || s.level(lit(words()[undoTop] >> 2).var()) != dl)) {
        s.addUndoWatch(dl, this);
    }
    lower[c] -= weightOf<WW>(k);
    push(k, c, counted);
}

// ---------------------------------------------------------------------------
// Propagation
// ---------------------------------------------------------------------------

PropResult WeightConstraint::propagate(const Literal&, uint32& data, Solver& s) {
    return byLayout([&](auto ww) { return propagateIn<decltype(ww)::value>(data, s); });
}

template <uint32 WW> PropResult WeightConstraint::propagateIn(uint32 data, Solver& s) {
    const uint32 c = data & 1u;
    if (active == (c ^ 1u) || s.isTrue(head(c))) return PropResult(true, true);
    updateConstraint<WW>(s, data >> 1, c);
    if (lower[c] < 1 && !processed(0)) {
        active = c;
        push(0, c, forced);
        return PropResult(s.force(head(c), Antecedent(this)), true);
    }
    if ((lower[c] >= 1 && WW == 0) || !processed(0)) return PropResult(true, true);
    return PropResult(forceHeavy<WW>(s, c), true);
}

// W is assigned and counted on side c: every literal whose weight exceeds
// lower[c] must take its side-c value. The weights descend, so the scan stops
// at the first light literal and resumes there; undoLevel resets the cursor.
template <uint32 WW> bool WeightConstraint::forceHeavy(Solver& s, uint32 c) {
    uint32* w = words();
    const uint32 end = size_ * (1 + WW);
    uint32 k = WW != 0 ? std::max(w[1], 1 + WW) : 1u;
    for (; k < end && lower[c] < weightOf<WW>(k); k += 1 + WW) {
        if (processed(k)) continue;
        active = c;
        const Literal x = sideLit(c, lit(k));
        if (s.value(x.var()) == value_free) push(k, c, forced);
        if (!s.force(x, Antecedent(this))) return false;
    }
    if (WW != 0) w[1] = k;
    return true;
}

void WeightConstraint::undoLevel(Solver& s) {
    byLayout([&](auto ww) { undoLevelIn<decltype(ww)::value>(s); });
}

template <uint32 WW> void WeightConstraint::undoLevelIn(Solver& s) {
    uint32* w = words();
    if (WW != 0) w[1] = 1;
    const uint32 empty = size_ * (1 + WW) - 1;
    for (; undoTop != empty; --undoTop) {
        const uint32 r = w[undoTop];
        const uint32 k = r >> 2;
        if (s.value(lit(k).var()) != value_free) break;
        w[k] &= ~1u;
        if (r & counted) lower[(r >> 1) & 1u] += weightOf<WW>(k);
    }
    if (!processed(0)) active = bothSides;
}

// The counted assignments of the active side recorded before p was forced.
// A constraint without weights forces either its head or, in one scan, all
// its free literals, so every record it forced has the reason that ends at
// its first forced record: stopping there keeps the walk linear in the
// reason even when a long scan's literals all ask for theirs.
void WeightConstraint::reason(const Literal& p, LitVec& out) {
    const uint32* w = words();
    const bool oneScan = weightWords == 0;
    for (uint32 i = numWords(); i <= undoTop; ++i) {
        const uint32 r = w[i];
        const uint32 c = (r >> 1) & 1u;
        if (c != active) continue;
        const Literal x = sideLit(c, lit(r >> 2));
        if (r & counted) {
            out.push_back(~x);
        } else if (oneScan || x == p) {
            return;
        }
    }
}

// Without both watches, W is assigned at level 0 and only the side whose
// head is false is watched.
bool WeightConstraint::simplify(Solver& s, bool) {
    if (lower[falseSide] > 0 && lower[trueSide] > 0) {
        if (bothWatched && s.value(lit(0).var()) != value_free) {
            // The side whose head is true can no longer act.
            removeWatches(s, s.isTrue(head(falseSide)) ? falseSide : trueSide);
            bothWatched = 0;
        }
        return false;
    }
    // A side fired at level 0, so everything it implies is assigned.
    for (uint32 c = falseSide; c <= trueSide; ++c) {
        if (bothWatched || !s.isTrue(head(c))) removeWatches(s, c);
    }
    return true;
}

uint32 WeightConstraint::estimateComplexity(const Solver& s) const {
    uint32 r = 2;
    int64 lo[2] = {lower[falseSide], lower[trueSide]};
    for (uint32 k = step(); k < numWords(); k += step()) {
        if (s.value(lit(k).var()) != value_free) continue;
        ++r;
        const int64 wk = byLayout([&](auto ww) { return weightOf<decltype(ww)::value>(k); });
        lo[falseSide] -= wk;
        lo[trueSide] -= wk;
        if (lo[falseSide] < 1 || lo[trueSide] < 1) return r;
    }
    return r;
}

} // namespace Brelt
