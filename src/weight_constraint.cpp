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
// Literal positions one constraint can hold: undo records shift a word
// index by 2 bits and undoTop has 30 bits. Since no constraint has more
// literals, no sum of weights reaches 2^58.
const uint32 maxPositions = 1u << 27;
// Bounds beyond any reachable sum behave alike; clamping them keeps every
// adjustment of the bound inside 64 bits.
const int64 boundLimit = int64(1) << 60;

struct Term {
    Literal lit;
    uint32 first; // input position of the variable's first occurrence
    int64 weight;
};
} // namespace

// ---------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------

int64 WeightConstraint::canonicalize(Solver& s, WeightLitVec& lits, int64& bound) {
    if (lits.size() >= maxPositions) throw std::length_error("weight constraint too large");
    bound = std::clamp(bound, -boundLimit, boundLimit);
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
    int64 minW = terms[0].weight, maxW = terms[0].weight;
    for (const Term& t : terms) {
        minW = std::min(minW, t.weight);
        maxW = std::max(maxW, t.weight);
    }
    if (minW == maxW) { // a cardinality constraint in input order
        if (minW != 1) bound = (minW - 1 + bound) / minW;
        for (const Term& t : terms) lits.push_back(WeightLiteral{t.lit, 1});
        return lits.size();
    }
    int64 sum = 0;
    for (const Term& t : terms) {
        // Any weight of at least the bound is equivalent to the bound itself.
        int64 w = std::min(t.weight, std::max<int64>(bound, INT_MAX));
        sum += w;
        for (; w > INT_MAX; w -= INT_MAX) lits.push_back(WeightLiteral{t.lit, INT_MAX});
        lits.push_back(WeightLiteral{t.lit, static_cast<int>(w)});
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
        const int w = lits[0].weight;
        if (w != 1 && lits.back().weight == w) {
            bound = (w - 1 + bound) / w;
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
    const bool unweighted = lits[0].weight == lits.back().weight;
    const uint32 size = lits.size() + 1;
    const uint32 numWords = size * (unweighted ? 1 : 2) + size; // literal words and undo stack
    void* mem = ::operator new(sizeof(WeightConstraint) + numWords * sizeof(uint32));
    s.addConstraint(new (mem) WeightConstraint(s, W, lits, bound, sum, unweighted));
    return !s.hasConflict();
}

WeightConstraint::WeightConstraint(Solver& s, Literal W, const WeightLitVec& lits, int64 bound,
                                   int64 sum, bool unweighted)
    : size_(lits.size() + 1), active(bothSides), undoTop(0), weighted(!unweighted),
      bothWatched(s.value(W.var()) == value_free) {
    lower[falseSide] = sum - bound + 1;
    lower[trueSide] = bound;
    const uint32 S = numWords();
    undoTop = S - 1;
    uint32* w = words();
    // Until the first record, the undo area lists W, l1 .. ln for the heuristic.
    uint32* plain = w + S;
    w[0] = (~W).rep();
    if (weighted) w[1] = 1;
    plain[0] = W.rep();
    if (!bothWatched) active = s.isTrue(W) ? falseSide : trueSide;
    for (uint32 i = 1; i != size_; ++i) {
        const WeightLiteral& x = lits[i - 1];
        const uint32 k = i * step();
        w[k] = x.lit.rep();
        if (weighted) w[k + 1] = static_cast<uint32>(x.weight);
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
void WeightConstraint::updateConstraint(Solver& s, uint32 k, uint32 c) {
    assert(k != 0 || !weighted || words()[1] == 1);
    const uint32 dl = s.decisionLevel();
    if (dl != 0 && (undoEmpty() || s.level(lit(words()[undoTop] >> 2).var()) != dl)) {
        s.addUndoWatch(dl, this);
    }
    lower[c] -= weightAt(k);
    push(k, c, counted);
}

// ---------------------------------------------------------------------------
// Propagation
// ---------------------------------------------------------------------------

PropResult WeightConstraint::propagate(const Literal&, uint32& data, Solver& s) {
    const uint32 c = data & 1u;
    if (active == (c ^ 1u) || s.isTrue(head(c))) return PropResult(true, true);
    updateConstraint(s, data >> 1, c);
    if (lower[c] < 1 && !processed(0)) {
        active = c;
        push(0, c, forced);
        return PropResult(s.force(head(c), Antecedent(this)), true);
    }
    if ((lower[c] >= 1 && !weighted) || !processed(0)) return PropResult(true, true);
    return PropResult(forceHeavy(s, c), true);
}

// W is assigned and counted on side c: every literal whose weight exceeds
// lower[c] must take its side-c value. The weights descend, so the scan stops
// at the first light literal and resumes there; undoLevel resets the cursor.
bool WeightConstraint::forceHeavy(Solver& s, uint32 c) {
    uint32* w = words();
    const uint32 end = numWords();
    uint32 k = weighted ? std::max(w[1], 2u) : 1u;
    for (; k < end && lower[c] < weightAt(k); k += step()) {
        if (processed(k)) continue;
        active = c;
        const Literal x = sideLit(c, lit(k));
        if (s.value(x.var()) == value_free) push(k, c, forced);
        if (!s.force(x, Antecedent(this))) return false;
    }
    if (weighted) w[1] = k;
    return true;
}

void WeightConstraint::undoLevel(Solver& s) {
    uint32* w = words();
    if (weighted) w[1] = 1;
    for (; !undoEmpty(); --undoTop) {
        const uint32 r = w[undoTop];
        const uint32 k = r >> 2;
        if (s.value(lit(k).var()) != value_free) break;
        w[k] &= ~1u;
        if (r & counted) lower[(r >> 1) & 1u] += weightAt(k);
    }
    if (!processed(0)) active = bothSides;
}

// The counted assignments of the active side recorded before p was forced.
void WeightConstraint::reason(const Literal& p, LitVec& out) {
    const uint32* w = words();
    for (uint32 i = numWords(); i <= undoTop; ++i) {
        const uint32 r = w[i];
        const uint32 c = (r >> 1) & 1u;
        if (c != active) continue;
        const Literal x = sideLit(c, lit(r >> 2));
        if (r & counted) {
            out.push_back(~x);
        } else if (x == p) {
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
        lo[falseSide] -= weightAt(k);
        lo[trueSide] -= weightAt(k);
        if (lo[falseSide] < 1 || lo[trueSide] < 1) return r;
    }
    return r;
}

} // namespace Brelt
