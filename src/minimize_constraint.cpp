// The minimize constraint: the sum of the true weights of every objective
// level, compared with the optima on every assignment, so that the search
// cuts each branch that can no longer beat the best model found so far.

#include "minimize_constraint.h"

#include "heuristics.h"
#include "solver.h"

#include <algorithm>
#include <cassert>

namespace Brelt {

namespace {
const uint32 noOccurrence_g = 0x40000000u;
const uint32 noLevel_g = ~0u;
} // namespace

// Between calls every level below activeIndex has its sum equal to its
// optimum, and the scan of the active level resumes at activePos: the
// literals before it were assigned when the scan passed them. Undoing an
// entry of a level at or below activeIndex resets the scan there. A literal
// that another constraint had assigned may become free again behind the
// scan; it is not forced then, but its truth raises a sum above an optimum,
// which propagate finds: a weaker propagation, never a wrong model.

MinimizeConstraint::MinimizeConstraint() : models_(0), activeIndex(0), activePos(0), mode_(0) {
    undo.push_back(UndoLit{posLit(sentVar), 0, 1, 0});
}

MinimizeConstraint::~MinimizeConstraint() {}

void MinimizeConstraint::minimize(Solver& s, const WeightLitVec& lits, bool heuristic) {
    assert(s.decisionLevel() == 0);
    const uint32 level = numRules();
    occurIndex.resize(2 * (s.numVars() + 1), noOccurrence_g);
    forcedAt.resize(2 * (s.numVars() + 1), 0);
    rules.push_back(MinRule{0, noOptimum, {}});
    MinRule& r = rules.back();
    for (const WeightLiteral& x : lits) {
        assert(s.validVar(x.lit.var()));
        if (x.weight < 0) {
            r.sum += x.weight;
            r.lits.push_back(WeightLit{~x.lit, -x.weight});
        } else if (x.weight > 0) {
            r.lits.push_back(WeightLit{x.lit, x.weight});
        }
    }
    std::stable_sort(r.lits.begin(), r.lits.end(),
                     [](const WeightLit& a, const WeightLit& b) { return a.weight > b.weight; });
    uint32 j = 0;
    for (const WeightLit& x : r.lits) {
        if (s.isTrue(x.lit)) {
            r.sum += x.weight;
            continue;
        }
        if (s.isFalse(x.lit)) continue;
        uint32& idx = occurIndex[x.lit.index()];
        if (idx == noOccurrence_g) {
            const Var v = x.lit.var();
            idx = static_cast<uint32>(occurList.size());
            occurList.emplace_back();
            s.addWatch(x.lit, this, idx);
            s.setFrozen(v, true);
            if (heuristic && s.savedValue(v) == value_free) s.setSavedValue(v, falseValue(x.lit));
        }
        occurList[idx].push_back(LitRef{level, j});
        r.lits[j++] = x;
    }
    r.lits.resize(j);
}

void MinimizeConstraint::adjustSum(uint32 level, int64 delta) { rules[level].sum += delta; }

bool MinimizeConstraint::setOptimum(uint32 level, int64 value) {
    if (level >= numRules()) return false;
    const int64 old = rules[level].opt;
    rules[level].opt = value;
    uint32 l = 0;
    if (conflict(l)) {
        rules[level].opt = old;
        return false;
    }
    // The levels that tie may have changed: scan again from the first one.
    activeIndex = activePos = 0;
    return true;
}

bool MinimizeConstraint::conflict(uint32& level) const {
    for (; level < numRules(); ++level) {
        const MinRule& r = rules[level];
        if (r.sum != r.opt) return r.sum > r.opt;
    }
    return false;
}

uint32 MinimizeConstraint::updateSum(uint32 occurrence) {
    const vek_lib::pod_vector<LitRef>& occ = occurList[occurrence];
    for (const LitRef& x : occ) rules[x.rule].sum += rules[x.rule].lits[x.pos].weight;
    return occ[0].rule;
}

void MinimizeConstraint::addUndo(Solver& s, const UndoLit& e) {
    const uint32 dl = s.decisionLevel();
    if (dl != 0 && s.level(undo.back().lit.var()) != dl) s.addUndoWatch(dl, this);
    undo.push_back(e);
    if (e.counted) {
        countedAt.push_back(undo.size() - 1);
    } else {
        forcedAt[e.lit.index()] = undo.size() - 1;
    }
}

void MinimizeConstraint::popUndo() {
    if (undo.back().counted) countedAt.pop_back();
    undo.pop_back();
}

PropResult MinimizeConstraint::propagate(const Literal& p, uint32& data, Solver& s) {
    // Literals are propagated on the level they were assigned on, so the
    // undo stack stays ordered by decision level.
    assert(s.level(p.var()) == s.decisionLevel());
    const uint32 first = updateSum(data);
    activeIndex = std::min(activeIndex, first);
    addUndo(s, UndoLit{p, data, 1, first});
    MinRule& r = rules[activeIndex];
    if (r.opt == noOptimum || (r.sum <= r.opt && backpropagate(s, &r))) {
        return PropResult(true, true);
    }
    // p made the assignment worse than the optima. The entries forced on the
    // way go, and p's entry moves above that of ~p, so that the reason of ~p
    // (the conflict together with p) does not contain p itself.
    while (undo.back().lit != p) popUndo();
    const UndoLit own = undo.back();
    const uint32 top = undo.size() - 1;
    undo.back() = UndoLit{~p, activeIndex, 0, activeIndex};
    forcedAt[(~p).index()] = top;
    undo.push_back(own);
    countedAt.back() = top + 1;
    s.force(~p, Antecedent(this));
    return PropResult(false, true);
}

// A free literal whose weight lifts the sum to the optimum exactly is only
// harmful if the less significant levels that tie then end in a level whose
// sum already exceeds its optimum; its reason must then reach that level.
bool MinimizeConstraint::backpropagate(Solver& s, MinRule* r) {
    for (;;) {
        if (r->sum > r->opt) return false;
        uint32 tieLevel = noLevel_g;
        for (; activePos != r->lits.size(); ++activePos) {
            const WeightLit& x = r->lits[activePos];
            if (s.value(x.lit.var()) != value_free) continue;
            const int64 v = r->sum + x.weight;
            if (v < r->opt) return true; // the weights descend: no later literal can hurt
            uint32 reasonLevel = activeIndex;
            if (v == r->opt) {
                if (tieLevel == noLevel_g) {
                    tieLevel = activeIndex + 1;
                    if (!conflict(tieLevel)) return true;
                }
                reasonLevel = tieLevel;
            }
            addUndo(s, UndoLit{~x.lit, reasonLevel, 0, activeIndex});
            s.force(~x.lit, Antecedent(this));
        }
        if (r->sum < r->opt || activeIndex + 1 == numRules()) return true;
        ++activeIndex;
        activePos = 0;
        r = &rules[activeIndex];
    }
}

bool MinimizeConstraint::backpropagateActive(Solver& s) {
    return rules.empty() || backpropagate(s, &rules[activeIndex]);
}

// The nogood holds the sentinel too, so that it is never empty; its highest
// literal lies on the level where the solver resolves it.
void MinimizeConstraint::setViolation(Solver& s) {
    violation.clear();
    violation.push_back(posLit(sentVar));
    uint32 top = 0;
    for (uint32 i = 1; i != undo.size(); ++i) {
        const UndoLit& u = undo[i];
        if (u.counted && u.level <= activeIndex) {
            violation.push_back(u.lit);
            top = std::max(top, s.level(u.lit.var()));
        }
    }
    s.undoUntil(top);
    s.setConflict(violation);
}

bool MinimizeConstraint::backpropagate(Solver& s) {
    for (;;) {
        if (!backpropagateActive(s)) {
            setViolation(s);
        } else if (s.propagate()) {
            break;
        }
        if (!s.resolveConflict()) return false;
    }
    return s.decisionLevel() != 0 || s.simplify();
}

void MinimizeConstraint::undoLevel(Solver& s) {
    while (s.value(undo.back().lit.var()) == value_free) {
        const UndoLit u = undo.back();
        popUndo();
        if (u.counted) {
            for (const LitRef& x : occurList[u.data]) {
                rules[x.rule].sum -= rules[x.rule].lits[x.pos].weight;
            }
        }
        if (u.level <= activeIndex) {
            activeIndex = u.level;
            activePos = 0;
        }
    }
}

// The entries below p's forced entry are exactly the literals that were
// counted when p was forced.
void MinimizeConstraint::reason(const Literal& p, LitVec& out) {
    const uint32 e = forcedAt[p.index()];
    assert(e < undo.size() && undo[e].lit == p && !undo[e].counted);
    const uint32 b = undo[e].data;
    for (const uint32 i : countedAt) {
        if (i >= e) break;
        if (undo[i].level <= b) out.push_back(undo[i].lit);
    }
}

bool MinimizeConstraint::simplify(Solver&, bool) {
    occurIndex.freeMemory();
    return false;
}

uint32 MinimizeConstraint::setModel(Solver& s) {
    if (!rules.empty()) {
        for (uint32 i = 0; i + 1 < numRules(); ++i) {
            MinRule& r = rules[i];
            if (r.sum < r.opt) models_ = 0;
            r.opt = r.sum;
        }
        MinRule& last = rules.back();
        if (last.sum < last.opt || mode_ == 0) models_ = 0;
        last.opt = mode_ == 0 ? last.sum - 1 : last.sum;
    }
    ++models_;
    activeIndex = activePos = 0;
    if (mode_ != 0) return s.decisionLevel() - 1;
    // Below the level of the last counted literal every sum is smaller.
    uint32 i = undo.size() - 1;
    while (!undo[i].counted) --i;
    return s.level(undo[i].lit.var()) - 1;
}

bool MinimizeConstraint::backtrackFromModel(Solver& s) {
    const uint32 t = setModel(s);
    if (t == noLevel_g || t < s.rootLevel()) return false;
    while (s.decisionLevel() > t) {
        if (!s.backtrack()) return false;
    }
    return backpropagateActive(s);
}

bool MinimizeConstraint::select(Solver& s) {
    for (uint32 i = numRules(); i-- != 0;) {
        for (const WeightLit& x : rules[i].lits) {
            if (s.value(x.lit.var()) == value_free) return s.assume(~x.lit);
        }
    }
    return s.heuristic().select(s);
}

} // namespace Brelt
