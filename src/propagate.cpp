// Assigning, propagating and undoing: the trail in both directions.
//
// Unit propagation takes the literals of the trail's queue in order and
// visits their watch lists. Binary and ternary clauses are resolved inline
// from the watch record, without a virtual call and without touching a
// clause object; longer clauses and every other constraint are reached
// through generic watches, unless the watch's blocker is true: a clause
// through a non-virtual call the compiler inlines, the rest virtually. It runs after every decision
// and every backjump, before anything reads the assignment, which makes it the hottest code of the
// solver: it allocates nothing and keeps its state in locals. The post propagators (the
// unfounded-set check, lookahead) run only once unit propagation has reached its fixpoint: their
// checks cost far more and would be wasted on an assignment that is still growing.
//
// Undo pops decision levels off the trail, saves phases where progress
// saving asks for it, and tells the constraints that asked to hear of it.

#include "clause.h"
#include "heuristics.h"
#include "proof.h"
#include "solver.h"

#include <algorithm>

namespace Brelt {

// p is false: records the reason of p and ~p as the violated nogood. Without
// learning only ~p is kept, since no analysis will read the reason.
bool Solver::conflictOn(Literal p, const Antecedent& a) {
    if (strategies.search != SolverStrategies::noLearning) appendReason(a, p, conflict_);
    conflict_.push_back(~p);
    return false;
}

void Solver::appendReason(const Antecedent& a, Literal p, LitVec& out) const {
    switch (a.type()) {
    case Antecedent::binary:
        out.push_back(a.firstLiteral());
        break;
    case Antecedent::ternary:
        out.push_back(a.firstLiteral());
        out.push_back(a.secondLiteral());
        break;
    default:
        if (!a.isNull()) a.constraint()->reason(p, out);
        break;
    }
}

bool Solver::assume(const Literal& p) {
    ++stats.choices;
    levels.push_back(DLevel{assign.trail.size(), nullptr});
    if (levConflicts) levConflicts->push_back(static_cast<uint32>(stats.conflicts));
    return force(p, Antecedent());
}

// Counts the literals whose watch lists were visited, on a conflict too.
bool Solver::unitPropagate() {
    const uint32 first = assign.front;
    const bool ok = propagateQueue();
    stats.propagations += assign.front - first;
    if (ok && decisionLevel() == 0) markTopLevel();
    return ok;
}

// Binary and ternary implications are handled inline, and clause watches
// through the inlined Clause::propagateWatch, all without a virtual call; the
// generic list is compacted in place while it is walked.
bool Solver::propagateQueue() {
    const uint32 dl = decisionLevel();
    const bool learning = strategies.search != SolverStrategies::noLearning;
    uint32* const words = assign.words.begin(); // the table does not grow while propagating
    while (assign.front != assign.trail.size()) {
        const Literal p = assign.trail[assign.front++];
        WatchList& wl = watches[p.index()];
        for (const Literal q : wl.binary()) {
            uint32& w = words[q.var()];
            ValueRep v = AssignWord::value(w);
            if (v == value_free) {
                w = AssignWord::make(dl, trueValue(q));
                assign.reasons[q.var()] = Antecedent(p);
                assign.trail.push_back(q);
            } else if (v != trueValue(q)) {
                if (learning) conflict_.push_back(p);
                conflict_.push_back(~q);
                return false;
            }
        }
        for (const TernaryWatch& t : wl.ternary()) {
            const ValueRep v1 = AssignWord::value(words[t.first.var()]);
            const ValueRep v2 = AssignWord::value(words[t.second.var()]);
            if (v1 == trueValue(t.first) || v2 == trueValue(t.second)) continue;
            const bool ok = v2 != value_free
                                ? force(t.first, Antecedent(p, ~t.second))
                                : v1 == value_free || force(t.second, Antecedent(p, ~t.first));
            if (!ok) return false;
        }
        Watch* const ws = wl.generic().begin(); // nothing adds to p's list meanwhile
        uint32 j = 0, n = wl.generic().size();
        for (uint32 i = 0; i != n; ++i) {
            Watch& w = ws[i];
            if (AssignWord::value(words[w.blocker.var()]) == trueValue(w.blocker)) {
                ws[j++] = w;
                continue;
            }
            const PropResult r =
                w.isClause() ? static_cast<Clause*>(w.con)->propagateWatch(w.data, w.blocker, *this)
                             : w.con->propagate(p, w.data, *this);
            if (r.keepWatch) ws[j++] = w;
            if (!r.ok) { // keep the watches not yet visited
                while (++i != n) ws[j++] = ws[i];
                wl.shrinkGeneric(j);
                return false;
            }
        }
        wl.shrinkGeneric(j);
    }
    return true;
}

// Level-0 literals are marked seen for good, so they never enter a learnt nogood.
// The literals of level 0 go to the proof as units: the clauses that
// implied them may be removed later, the units stay.
void Solver::markTopLevel() {
    if (proof_) {
        for (uint32 i = units; i != assign.trail.size(); ++i) proof_->addUnit(assign.trail[i]);
    }
    mark(units, assign.trail.size());
    units = assign.trail.size();
}

bool Solver::propagate() { return propagateUntil(nullptr); }

bool Solver::propagateUntil(PostPropagator* stop) {
    if (unitPropagate() && post.propagate(*this, stop)) return true;
    assign.front = assign.trail.size();
    post.reset();
    return false;
}

bool Solver::test(Literal p, Constraint* c) {
    assume(p);
    --stats.choices;
    if (!propagateUntil(post.look)) return false;
    if (c) c->undoLevel(*this);
    undoUntil(decisionLevel() - 1);
    return true;
}

// Counts p and the literals its binary implications assign, up to
// maxRecursion levels deep. The solver is left exactly as it was.
uint32 Solver::estimateBCP(const Literal& p, int maxRecursion) const {
    if (value(p.var()) != value_free) return 0;
    Assignment& a = const_cast<Assignment&>(assign);
    const uint32 start = a.trail.size();
    a.words[p.var()] = trueValue(p);
    a.trail.push_back(p);
    uint32 i = start;
    do {
        for (const Literal q : watches[a.trail[i].index()].binary()) {
            if (a.value(q.var()) == value_free) {
                a.words[q.var()] = trueValue(q);
                a.trail.push_back(q);
            }
        }
    } while (++i != a.trail.size() && maxRecursion-- != 0);
    const uint32 n = a.trail.size() - start;
    while (a.trail.size() != start) {
        a.words[a.trail.back().var()] = 0;
        a.trail.pop_back();
    }
    return n;
}

void Solver::mark(uint32 from, uint32 to) {
    for (; from != to; ++from) markSeen(assign.trail[from].var());
}

void Solver::undoLevel(bool saveProgress) {
    const DLevel lev = levels.back();
    LitVec& trail = assign.trail;
    if (saveProgress) {
        if (assign.saved.size() < assign.words.size())
            assign.saved.resize(assign.words.size(), value_free);
        while (trail.size() != lev.trailPos) {
            assign.saveAndClear(trail.back().var());
            trail.pop_back();
        }
    } else {
        while (trail.size() != lev.trailPos) {
            assign.clearValue(trail.back().var());
            trail.pop_back();
        }
    }
    assign.front = trail.size();
    if (lev.undo) {
        UndoList& u = *lev.undo;
        for (uint32 i = 0; i != u.size(); ++i) u[i]->undoLevel(*this);
        releaseUndo(lev.undo);
    }
    levels.pop_back();
    if (levConflicts) levConflicts->pop_back();
}

// With a positive saveProgress the phases of the highest undone level are
// never saved, the others only when the jump spans more than saveProgress
// levels; saveAll saves every level.
void Solver::undoUntil(uint32 dl) {
    dl = std::max(dl, btLevel);
    if (dl >= decisionLevel()) return;
    conflict_.clear();
    strategies.heuristic->undoUntil(*this, levels[dl].trailPos);
    const bool all = strategies.saveProgress == SolverStrategies::saveAll;
    const bool sp = all || (strategies.saveProgress > 0 &&
                            decisionLevel() - dl > static_cast<uint32>(strategies.saveProgress));
    undoLevel(all);
    while (decisionLevel() != dl) undoLevel(sp);
}

bool Solver::clearAssumptions() {
    btLevel = rootLevel_ = 0;
    undoUntil(0);
    if (!hasConflict()) {
        for (const ImpliedLiteral& e : impliedLits) {
            if (e.level == 0 && !force(e.lit, e.ante)) return false;
        }
    }
    impliedLits.clear();
    return simplify();
}

bool Solver::PPList::propagate(Solver& s, PostPropagator* stop) {
    for (PostPropagator* x = head; x != stop; x = x->next) {
        if (!x->propagateFixpoint(s)) return false;
    }
    return true;
}

void Solver::PPList::reset() {
    for (PostPropagator* x = head; x; x = x->next) x->reset();
}

} // namespace Brelt
