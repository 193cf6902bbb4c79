// Failed-literal detection: the lookahead post propagator tests literals
// after unit propagation and fixes the complement of each one whose test
// conflicts; the unit heuristic decides by the scores the tests leave.

#include "lookahead.h"

#include "solver.h"

#include <algorithm>

namespace Brelt {

// ---------------------------------------------------------------------------
// ScoreLook

uint32 ScoreLook::kindOf(const Solver& s, Var v) {
    if (s.hasVarFlag(v, VarInfo::eq)) return 3u;
    return s.isBody(v) ? 2u : 1u;
}

uint32 ScoreLook::countNant(const Solver& s, const Literal* first, const Literal* last) const {
    uint32 n = 0;
    for (; first != last; ++first) n += s.nant(first->var());
    return n;
}

// A literal implied by the tested one assigns at most what the tested one
// does, so its score is bounded by the tested one's and, once seen, it need
// not be tested in this pass.
void ScoreLook::scoreLits(const Solver& s, const Literal* first, const Literal* last) {
    const uint32 n = nant ? countNant(s, first, last) : static_cast<uint32>(last - first);
    const uint32 sc = std::min(n, TestScore::maxScore);
    const Var v = first->var();
    scores[v].setScore(*first, sc);
    scores[v].markTested(*first);
    if (!addDeps) return;
    // A variable beats "none" even with a score of 0, which counting only
    // NAnt literals can give.
    if ((scType == 0 || scores[v].testedBoth()) && (best == 0 || greater(v, best))) best = v;
    for (const Literal* q = first; q != last; ++q) {
        const Var w = q->var();
        if ((kindOf(s, w) & types) == 0) continue;
        TestScore& t = scores[w];
        if (!t.seenAny()) deps.push_back(w);
        const uint32 old = t.score(*q);
        if (!t.seen(*q) || sc < old) t.setScore(*q, old == 0 ? sc : std::min(old, sc));
        t.markSeen(*q);
    }
}

bool ScoreLook::greater(Var a, Var b) const {
    const TestScore &x = scores[a], &y = scores[b];
    if (scType == 0) return x.maxOf() > y.maxOf();
    return x.minOf() > y.minOf() || (x.minOf() == y.minOf() && x.maxOf() > y.maxOf());
}

void ScoreLook::clearDeps() {
    for (const Var v : deps) scores[v].clear();
    deps.clear();
    best = 0;
}

// ---------------------------------------------------------------------------
// Lookahead

Lookahead::Lookahead()
    : listHead{posLit(sentVar), &listHead}, removedHead{posLit(sentVar), nullptr},
      listTail(&listHead), scanStart(&listHead), state(disabledState) {}

Lookahead::~Lookahead() {
    for (LitNode* n = listHead.next; n != &listHead;) {
        LitNode* m = n->next;
        delete n;
        n = m;
    }
    for (LitNode* n = removedHead.next; n;) {
        LitNode* m = n->next;
        delete n;
        n = m;
    }
}

void Lookahead::append(Literal p, bool both) {
    if (both)
        p.flag();
    else
        p.unflag();
    LitNode* n = new LitNode{p, &listHead};
    listTail->next = n;
    listTail = n;
}

void Lookahead::splice(LitNode* m) {
    LitNode* first = removedHead.next;
    removedHead.next = m->next;
    m->next = listHead.next;
    listHead.next = first;
}

// Marks of levels above dl are those of undone levels: a level that a pass
// visited registered for its undo, so only unvisited (null) ones can be left
// behind by levels undone without a call.
void Lookahead::undoMarksAbove(uint32 dl) {
    while (levelMarks.size() > dl + 1) {
        LitNode* m = levelMarks.back();
        levelMarks.pop_back();
        if (m && m != &removedHead) splice(m);
    }
}

bool Lookahead::testLiteral(Solver& s, Literal p) {
    const uint32 dl = s.decisionLevel();
    undoMarksAbove(dl);
    levelMarks.resize(dl + 1, nullptr); // undoLevel tells a test level by the count
    return s.test(p, this);
}

bool Lookahead::test(Solver& s, Literal p) {
    const bool both = p.flagged();
    p.unflag();
    const TestScore& t = score.scores[p.var()];
    if (!t.seen(p) && !s.test(p, this)) return false;
    return !both || t.seen(~p) || s.test(~p, this);
}

bool Lookahead::propagate(Solver& s) {
    const uint32 d = s.decisionLevel();
    undoMarksAbove(d);
    levelMarks.resize(d + 1, nullptr);
    LitNode* mark = levelMarks[d];
    if (!mark) {
        mark = &removedHead;
        if (d > 0) s.addUndoWatch(d, this);
    }
    score.clearDeps();
    score.addDeps = true;
    bool ok = s.value(scanStart->lit.var()) != value_free || test(s, scanStart->lit);
    // A pass over a large problem takes long: an interruption cuts it short,
    // which loses nothing but failed literals not yet found.
    for (LitNode *prev = scanStart, *n = scanStart->next;
         ok && n != scanStart && !s.stopRequested(); n = prev->next) {
        if (s.value(n->lit.var()) == value_free) {
            if (!test(s, n->lit)) {
                scanStart = n;
                ok = false;
            }
            prev = n;
        } else if (n == listTail || n == &listHead) {
            prev = n;
        } else {
            prev->next = n->next;
            n->next = mark->next;
            mark->next = n;
            mark = n;
        }
    }
    levelMarks[d] = mark;
    return ok;
}

void Lookahead::undoLevel(Solver& s) {
    const uint32 dl = s.decisionLevel();
    if (levelMarks.size() == dl) { // Solver::test: the test level still stands
        const LitVec& trail = s.trail();
        score.scoreLits(s, trail.begin() + s.levelStart(dl), trail.end());
    } else {
        undoMarksAbove(dl - 1);
    }
}

// A failed literal is resolved here, so that its complement is propagated
// before the pass continues from it; the post propagators before this one
// see the new assignments first.
bool Lookahead::propagateFixpoint(Solver& s) {
    if (listHead.next == &listHead || state == static_cast<int>(s.numAssignedVars())) return true;
    uint32 d = s.decisionLevel();
    while (!propagate(s)) {
        bool ok = s.resolveConflict() && s.unitPropagate();
        for (PostPropagator* p = s.postHead(); ok && p != this; p = p->next) {
            ok = p->propagateFixpoint(s);
        }
        if (!ok) {
            score.clearDeps();
            return false;
        }
        d = s.decisionLevel();
    }
    if (d != 0) return true;
    state = static_cast<int>(s.numAssignedVars());
    return s.simplify();
}

void Lookahead::enable(Solver& s) {
    if (state != disabledState) return;
    s.addPost(this);
    state = enabledState;
    score.scores.resize(s.numVars() + 1);
}

void Lookahead::disable(Solver& s) {
    if (state == disabledState) return;
    while (levelMarks.size() > 1) {
        s.removeUndoWatch(levelMarks.size() - 1, this);
        undoMarksAbove(levelMarks.size() - 2);
    }
    s.removePost(this);
    state = disabledState;
}

// ---------------------------------------------------------------------------
// UnitHeuristic

UnitHeuristic::UnitHeuristic(Lookahead::Type t, bool nant, DecisionHeuristic* a_fallback,
                             int initial)
    : look(nullptr), fallback(a_fallback), limit(a_fallback ? initial : -1), savedLimit(0),
      topLit(posLit(sentVar)), lookType(t), nantAtoms(t == Lookahead::atom && nant) {}

UnitHeuristic::~UnitHeuristic() { delete fallback; }

void UnitHeuristic::startInit(const Solver& s) {
    if (savedLimit != 0) limit = savedLimit - 1;
    if (fallback) fallback->startInit(s);
}

void UnitHeuristic::endInit(Solver& s) {
    if (!look) look = new Lookahead();
    ScoreLook& sc = look->score;
    sc.clearDeps();
    const uint32 old = sc.scores.size();
    sc.scores.resize(s.numVars() + 1);
    sc.scType = lookType == Lookahead::hybrid ? 0u : 1u;
    sc.types = lookType == Lookahead::hybrid ? 3u : lookType == Lookahead::body ? 2u : 1u;
    uint32 added = 0, nants = 0;
    for (Var v = std::max(old, 1u); v <= s.numVars(); ++v) {
        if (s.value(v) != value_free) continue;
        const uint32 kind = ScoreLook::kindOf(s, v);
        if (sc.types == 3u) {
            look->append(typeLiteral(s, v), kind == 3u);
        } else if ((kind & sc.types) != 0) {
            look->append(typeLiteral(s, v), true);
        } else {
            continue;
        }
        ++added;
        nants += s.nant(v);
    }
    if (nantAtoms && nants != added) sc.nant = true;
    look->enable(s);
    if (!fallback) return;
    fallback->endInit(s);
    if (limit == -1 && savedLimit == 0) suicide(s);
}

void UnitHeuristic::reinit(bool discard) {
    savedLimit = discard && limit >= 0 ? limit + 1 : 0;
    if (fallback) fallback->reinit(discard);
}

void UnitHeuristic::resurrect(const Solver& s, Var v) {
    if (look && (ScoreLook::kindOf(s, v) & look->score.types) != 0) {
        look->score.scores.resize(s.numVars() + 1);
        look->append(typeLiteral(s, v),
                     ScoreLook::kindOf(s, v) == 3u || lookType != Lookahead::hybrid);
    }
    if (fallback) fallback->resurrect(s, v);
}

void UnitHeuristic::simplify(const Solver& s, uint32 st) {
    if (fallback) fallback->simplify(s, st);
}

void UnitHeuristic::undoUntil(const Solver& s, uint32 st) {
    if (fallback) fallback->undoUntil(s, st);
}

void UnitHeuristic::newConstraint(const Solver& s, const Literal* first, uint32 n,
                                  Constraint_t::Type t) {
    if (fallback) fallback->newConstraint(s, first, n, t);
}

void UnitHeuristic::updateReason(const Solver& s, const LitVec& lits, Literal r) {
    if (fallback) fallback->updateReason(s, lits, r);
}

// Once the limit is used up the lookahead goes, and so does this object
// unless the next incremental step wants the lookahead again.
Literal UnitHeuristic::doSelect(Solver& s) {
    if (limit == -1) return fallback ? fallback->doSelect(s) : heuristic(s);
    Literal x;
    if (limit > 0) {
        x = heuristic(s);
        if (--limit > 0) return x;
    } else {
        x = fallback->doSelect(s);
    }
    limit = -1;
    look->disable(s);
    look->destroy();
    look = nullptr;
    if (savedLimit == 0) suicide(s);
    return x;
}

Literal UnitHeuristic::failedLiteral(Solver& s, uint32 dl) {
    const Literal x = s.decision(s.decisionLevel());
    look->score.clearDeps();
    s.undoUntil(dl);
    return x;
}

// Without scores of a pass at this level (or with a best variable no longer
// free), either the decision made at level 0 before is repeated, or every
// free variable becomes a candidate for a new pass. A failed literal found
// while scoring is the decision: it conflicts at once, and conflict analysis
// turns it into a learnt fact.
//
// With scType 1 the best variable is the one whose weaker literal scores
// highest; the other variables that were only seen are tested now where
// their bounds still allow them to beat it.
Literal UnitHeuristic::heuristic(Solver& s) {
    ScoreLook& sc = look->score;
    const uint32 dl = s.decisionLevel();
    if (sc.deps.empty() || s.value(sc.best) != value_free) {
        if (s.value(topLit.var()) == value_free) return topLit;
        Literal any;
        for (Var v = 1; v <= s.numVars(); ++v) {
            if (s.value(v) != value_free) continue;
            any = typeLiteral(s, v);
            look->append(any, true);
        }
        sc.types = 3u;
        if (!look->propagate(s)) return failedLiteral(s, dl);
        // Only a pass cut short by an interruption leaves no best variable.
        if (s.value(sc.best) != value_free) return any;
    }
    const Var b = sc.best;
    Literal x = sc.scores[b].bestLiteral(b);
    if (sc.scType == 1u) {
        sc.addDeps = false;
        uint32 bm = sc.scores[b].minOf(), bx = sc.scores[b].maxOf();
        for (uint32 i = 0; i != sc.deps.size(); ++i) {
            const Var w = sc.deps[i];
            TestScore& t = sc.scores[w];
            const bool beaten =
                t.minOf() != 0 && t.minOf() <= bm && (t.minOf() != bm || t.maxOf() <= bx);
            if (!t.testedBoth() && !beaten && s.value(w) == value_free) {
                const uint32 guess = bx + 1;
                if (!t.tested(negLit(w)) && !look->testLiteral(s, negLit(w))) {
                    return failedLiteral(s, dl);
                }
                const uint32 n = t.negScore() != 0 ? t.negScore() : guess;
                const uint32 p = t.posScore() != 0 ? t.posScore() : guess;
                if (!t.tested(posLit(w)) && (n > bm || (n == bm && p > bx)) &&
                    !look->testLiteral(s, posLit(w))) {
                    return failedLiteral(s, dl);
                }
                if (t.testedBoth() && (t.minOf() > bm || (t.minOf() == bm && t.maxOf() > bx))) {
                    bm = t.minOf();
                    bx = t.maxOf();
                    x = t.bestLiteral(w);
                }
            }
            t.clear();
        }
        sc.deps.clear();
        sc.best = 0;
    }
    if (dl == 0) topLit = x;
    return x;
}

void UnitHeuristic::suicide(Solver& s) {
    DecisionHeuristic* h = fallback;
    fallback = nullptr;
    s.strategies.setHeuristic(h);
}

} // namespace Brelt
