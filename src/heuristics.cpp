// The decision heuristics that need no lookahead: the defaults of the
// interface, first and random selection, and the lookback heuristics
// Berkmin, VSIDS and VMTF, which rank variables by their part in recent
// conflicts; also the process-wide random generator and the MOMS score.

#include "heuristics.h"

#include "solver.h"

#include <algorithm>
#include <cassert>

namespace Brelt {

uint32 randSeed_g = 1;

namespace {
// Second generator state, used only for Berkmin's tie-break so that those
// draws leave the sequence of randSeed_g alone. Never reseeded.
uint32 heuRand_g = 1;
} // namespace

uint32 momsScore(const Solver& s, Var v) {
    uint32 a, b;
    if (s.numBinaryConstraints() > 0) {
        a = s.estimateBCP(posLit(v), 0) - 1;
        b = s.estimateBCP(negLit(v), 0) - 1;
    } else {
        a = s.numWatches(posLit(v));
        b = s.numWatches(negLit(v));
    }
    return (a * b) * 1024u + a + b;
}

Literal typeLiteral(const Solver& s, Var v) { return Literal(v, !s.isBody(v)); }

Literal savedLiteral(const Solver& s, Var v) {
    ValueRep x = s.phaseValue(v);
    if (x == value_free) return posLit(sentVar);
    return Literal(v, x == value_false);
}

Literal balanceLiteral(const Solver& s, Var v, int32 occ) {
    return occ != 0 ? Literal(v, occ < 0) : typeLiteral(s, v);
}

// ---------------------------------------------------------------------------
// DecisionHeuristic

DecisionHeuristic::~DecisionHeuristic() {}
void DecisionHeuristic::startInit(const Solver&) {}
void DecisionHeuristic::endInit(Solver&) {}
void DecisionHeuristic::reinit(bool) {}
void DecisionHeuristic::resurrect(const Solver&, Var) {}
void DecisionHeuristic::simplify(const Solver&, uint32) {}
void DecisionHeuristic::undoUntil(const Solver&, uint32) {}
void DecisionHeuristic::newConstraint(const Solver&, const Literal*, uint32, Constraint_t::Type) {}
void DecisionHeuristic::updateReason(const Solver&, const LitVec&, Literal) {}
Literal DecisionHeuristic::selectRange(Solver&, const Literal* first, const Literal*) {
    return *first;
}
uint32 DecisionHeuristic::reusableLevel(Solver&) { return 0; }

bool DecisionHeuristic::select(Solver& s) {
    if (s.numFreeVars() == 0) return false;
    return s.assume(doSelect(s));
}

// ---------------------------------------------------------------------------
// SelectFirst and SelectRandom

Literal SelectFirst::doSelect(Solver& s) {
    for (Var v = 1; v <= s.numVars(); ++v) {
        if (s.value(v) == value_free) return typeLiteral(s, v);
    }
    return posLit(sentVar);
}

void SelectRandom::endInit(Solver& s) {
    vars.clear();
    for (Var v = 1; v <= s.numVars(); ++v) {
        if (s.value(v) == value_free) vars.push_back(v);
    }
    cursor = 0;
}

// The cursor stays on the variable returned, so that a variable that became
// free again after a backjump is the next random decision once more.
Literal SelectRandom::doSelect(Solver& s) {
    if (vars.empty()) return posLit(sentVar);
    if (cursor >= vars.size()) cursor = 0;
    const uint32 start = cursor;
    do {
        Var v = vars[cursor];
        if (s.value(v) == value_free) {
            Literal p = savedLiteral(s, v);
            return p.var() != sentVar ? p : typeLiteral(s, v);
        }
        if (++cursor == vars.size()) cursor = 0;
    } while (cursor != start);
    return posLit(sentVar);
}

void SelectRandom::shuffle() {
    for (uint32 i = 1; i < vars.size(); ++i) std::swap(vars[i], vars[irand(i + 1)]);
    cursor = 0;
}

// ---------------------------------------------------------------------------
// BreltBerkmin: scores

void BreltBerkmin::HScore::decay(uint32 d, bool huang) {
    // The counter never exceeds 65534 (it is reset there), so both fit an int.
    int x = int(d) - int(syncedDecay);
    if (x > 0) {
        activity = x >= 16 ? uint16_t(0) : uint16_t(activity >> x);
        syncedDecay = uint16_t(d);
        if (huang) occurrences = x >= 31 ? 0 : occurrences / (int32(1) << x);
    }
}

BreltBerkmin::Order::Order(bool huang, bool moms, bool loops)
    : decayCount(0), useHuang(huang), useMoms(moms), useLoops(loops), resetOnInit(true) {}

void BreltBerkmin::Order::init(const Solver& s) {
    if (resetOnInit) scores.clear();
    scores.resize(s.numVars() + 1, HScore{0, 0, 0});
}

void BreltBerkmin::Order::resetDecay() {
    for (Var v = 1; v < scores.size(); ++v) update(v);
    for (HScore& h : scores) h.syncedDecay = 0;
    decayCount = 0;
}

uint32 BreltBerkmin::decayedActivity(Var v) const {
    HScore h = order.scores[v];
    h.decay(order.decayCount, order.useHuang);
    return h.activity;
}

int32 BreltBerkmin::occurrenceBalance(Var v) const {
    HScore h = order.scores[v];
    h.decay(order.decayCount, order.useHuang);
    return h.occurrences;
}

void BreltBerkmin::bump(Literal p) {
    HScore& h = order.scores[p.var()];
    if (order.useHuang) h.occurrences += p.sign() ? -1 : 1;
    order.update(p.var());
    ++h.activity;
}

// ---------------------------------------------------------------------------
// BreltBerkmin: interface

BreltBerkmin::BreltBerkmin(uint32 maxNg, bool loops, bool moms, bool huang)
    : order(huang, moms, loops), conflictScanPos(UINT32_MAX), loopScanPos(UINT32_MAX),
      firstUnassigned(1), cachePos(0), cacheLimit(5), activitySelections(0),
      maxNogoods(maxNg == 0 ? UINT32_MAX : maxNg) {}

BreltBerkmin::~BreltBerkmin() {}

void BreltBerkmin::startInit(const Solver& s) {
    order.init(s);
    order.scores[0].occurrences = order.useHuang ? 1 : 0;
    activeCache.clear();
    openLits.clear();
    openLoopLits.clear();
    cachePos = 0;
    cacheLimit = 5;
    conflictScanPos = loopScanPos = UINT32_MAX;
    firstUnassigned = 1;
    activitySelections = 0;
    order.decayCount = 0;
}

void BreltBerkmin::endInit(Solver& s) {
    // Variables created after startInit get fresh scores.
    if (order.scores.size() < s.numVars() + 1)
        order.scores.resize(s.numVars() + 1, HScore{0, 0, 0});
    if (order.scores[0].occurrences == 1) {
        // Huang: the occurrence balance over the static constraints gives the
        // initial phase; the activities either seed the order or, with the
        // MOMS phase, are discarded in favour of the static score.
        activeCache.clear();
        for (Var v = 1; v <= s.numVars(); ++v) {
            int32 occ = order.occurrences(v);
            if (occ != 0 && s.savedValue(v) == value_free) {
                s.setSavedValue(v, occ > 0 ? value_true : value_false);
            }
            if (order.useMoms) {
                order.scores[v] = HScore{0, 0, uint16_t(order.decayCount)};
            } else {
                activeCache.push_back(v);
            }
        }
        order.scores[0].occurrences = 0;
    }
    if (!order.useMoms || s.numFreeVars() >= 10000) setActivityMode();
    std::stable_sort(activeCache.begin(), activeCache.end(), Order::Compare(&order));
    cachePos = 0;
}

void BreltBerkmin::reinit(bool discard) { order.resetOnInit = discard; }

void BreltBerkmin::resurrect(const Solver&, Var) {
    firstUnassigned = 1;
    activeCache.clear();
    cachePos = 0;
}

// A backtrack invalidates the scan positions and the cache. A cache that was
// hardly used before the backtrack is too large: halve it, but not below 5.
void BreltBerkmin::undoUntil(const Solver&, uint32) {
    loopScanPos = conflictScanPos = UINT32_MAX;
    firstUnassigned = 1;
    activeCache.clear();
    cachePos = 0;
    if (cacheLimit > 5 && activitySelections != 0 && cacheLimit > 3 * activitySelections) {
        cacheLimit /= 2;
    }
    activitySelections = 0;
}

// Counted are the static constraints in Huang mode and the learnt ones otherwise.
void BreltBerkmin::newConstraint(const Solver&, const Literal* first, uint32 n,
                                 Constraint_t::Type t) {
    if ((t == Constraint_t::typeStatic) == order.useHuang && n > 0) {
        for (const Literal *p = first, *end = first + n; p != end; ++p) {
            if (order.useHuang) {
                bump(*p);
            } else {
                order.scores[p->var()].occurrences += p->sign() ? -1 : 1;
            }
        }
    }
    if (t == Constraint_t::typeConflict) setActivityMode();
}

// lits are true; their complements are the literals of the learnt clause.
void BreltBerkmin::updateReason(const Solver&, const LitVec& lits, Literal r) {
    for (const Literal *p = lits.begin(), *end = lits.end(); p != end; ++p) bump(~*p);
    if (r.var() != sentVar) bump(r);
}

Literal BreltBerkmin::doSelect(Solver& s) {
    const uint32 mask = order.useHuang ? 127u : 511u;
    if (((s.stats.choices + 1) & mask) == 0) {
        order.decayCount += order.useHuang ? 1u : 2u;
        if (order.decayCount == 65534u) order.resetDecay();
    }
    if (hasTopUnsat(s)) {
        Literal x = selectRange(s, openLits.begin(), openLits.end());
        return selectLiteral(s, x.var(), false);
    }
    if (inActivityMode()) return selectLiteral(s, getMostActiveFreeVar(s), true);
    return selectLiteral(s, getTopMoms(s), true);
}

Literal BreltBerkmin::selectRange(Solver& s, const Literal* first, const Literal* last) {
    const uint32 maxCands = 5;
    Literal cands[maxCands] = {*first};
    uint32 numCands = 1;
    uint32 ms = UINT32_MAX;
    for (const Literal* p = first + 1; p < last; ++p) {
        Var b = cands[0].var();
        uint32 pa = order.activity(p->var()), ba = order.activity(b);
        if (pa > ba) {
            cands[0] = *p;
            numCands = 1;
            ms = UINT32_MAX;
        } else if (pa == ba) {
            if (ms == UINT32_MAX) ms = momsScore(s, b);
            uint32 ls = momsScore(s, p->var());
            if (ls > ms) {
                cands[0] = *p;
                numCands = 1;
                ms = ls;
            } else if (ls == ms && numCands < maxCands) {
                cands[numCands++] = *p;
            }
        }
    }
    if (numCands == 1) return cands[0];
    return cands[nextRand(heuRand_g) % numCands];
}

// ---------------------------------------------------------------------------
// BreltBerkmin: finding open nogoods
//
// The learnt nogoods are scanned from the newest down. Between backtracks the
// assignment only grows, so a nogood found satisfied stays satisfied and the
// scan resumes where the previous decision stopped. Loop nogoods are only a
// fallback: an open conflict nogood below an open loop nogood is preferred.

bool BreltBerkmin::hasTopUnsat(Solver& s, uint32& maxIdx, uint32 minIdx, Constraint_t::Type t) {
    while (maxIdx != minIdx) {
        const LearntConstraint& c = s.getLearnt(maxIdx - 1);
        if (c.type() == t && !c.isSatisfied(s, openLits)) return true;
        --maxIdx;
        openLits.clear();
    }
    return false;
}

bool BreltBerkmin::hasTopUnsat(Solver& s) {
    const uint32 numLearnts = s.numLearntConstraints();
    conflictScanPos = std::min(conflictScanPos, numLearnts);
    loopScanPos = std::min(loopScanPos, numLearnts);
    openLoopLits.clear();
    openLits.clear();
    // Above an open loop nogood found earlier, conflict nogoods are examined
    // without the bound: they take precedence over that loop nogood.
    while (conflictScanPos > loopScanPos) {
        const LearntConstraint& c = s.getLearnt(conflictScanPos - 1);
        if (c.type() == Constraint_t::typeConflict && !c.isSatisfied(s, openLits)) return true;
        --conflictScanPos;
        openLits.clear();
    }
    if (order.useLoops && loopScanPos > conflictScanPos) {
        if (hasTopUnsat(s, loopScanPos, conflictScanPos, Constraint_t::typeLoop)) {
            openLits.swap(openLoopLits);
        }
    }
    const uint32 stop = conflictScanPos >= maxNogoods ? conflictScanPos - maxNogoods : 0;
    while (conflictScanPos != stop) {
        const LearntConstraint& c = s.getLearnt(conflictScanPos - 1);
        if (c.type() == Constraint_t::typeConflict && !c.isSatisfied(s, openLits)) break;
        if (order.useLoops && openLoopLits.empty() && c.type() == Constraint_t::typeLoop &&
            !c.isSatisfied(s, openLits)) {
            loopScanPos = conflictScanPos;
            openLits.swap(openLoopLits);
        }
        --conflictScanPos;
        openLits.clear();
    }
    if (openLoopLits.empty()) loopScanPos = conflictScanPos;
    if (!openLits.empty()) return true;
    openLits.swap(openLoopLits);
    openLoopLits.clear();
    return !openLits.empty();
}

// ---------------------------------------------------------------------------
// BreltBerkmin: choosing variables and signs

void BreltBerkmin::advanceFirstUnassigned(const Solver& s) {
    while (s.value(firstUnassigned) != value_free) ++firstUnassigned;
}

Var BreltBerkmin::getTopMoms(const Solver& s) {
    advanceFirstUnassigned(s);
    Var v = firstUnassigned;
    uint32 ms = momsScore(s, v);
    for (Var w = v + 1; w <= s.numVars(); ++w) {
        if (s.value(w) != value_free) continue;
        uint32 ws = momsScore(s, w);
        if (ws > ms) {
            v = w;
            ms = ws;
        }
    }
    if (++activitySelections >= 50 || ms <= 1) setActivityMode();
    return v;
}

// The cache holds the cacheLimit most active free variables, most active
// first. It is refilled by one pass over the free variables that keeps the
// candidates in a heap whose top is the least active cached variable.
Var BreltBerkmin::getMostActiveFreeVar(const Solver& s) {
    ++activitySelections;
    for (; cachePos < activeCache.size(); ++cachePos) {
        if (s.value(activeCache[cachePos]) == value_free) return activeCache[cachePos];
    }
    const uint32 numFree = s.numFreeVars();
    if (!activeCache.empty() && cacheLimit < numFree / 10) cacheLimit *= 2;
    activeCache.clear();
    advanceFirstUnassigned(s);
    const uint32 cs = std::min(cacheLimit, numFree);
    Order::Compare comp(&order);
    Var v = firstUnassigned;
    for (; activeCache.size() != cs && v <= s.numVars(); ++v) {
        if (s.value(v) == value_free) {
            activeCache.push_back(v);
            std::push_heap(activeCache.begin(), activeCache.end(), comp);
        }
    }
    if (cs == cacheLimit) {
        for (; v <= s.numVars(); ++v) {
            if (s.value(v) == value_free && comp(v, activeCache[0])) {
                std::pop_heap(activeCache.begin(), activeCache.end(), comp);
                activeCache.back() = v;
                std::push_heap(activeCache.begin(), activeCache.end(), comp);
            }
        }
    }
    std::sort_heap(activeCache.begin(), activeCache.end(), comp);
    cachePos = 0;
    return activeCache[0];
}

Literal BreltBerkmin::selectLiteral(Solver& s, Var v, bool vsids) {
    Literal saved = savedLiteral(s, v);
    if (saved.var() != sentVar) {
        // In Huang mode a strong occurrence balance against the saved phase wins.
        if (order.useHuang && (saved.sign() ? 1 : -1) * order.occurrences(v) > 32) saved = ~saved;
        return saved;
    }
    if (vsids) {
        int64 p = s.estimateBCP(posLit(v), 5);
        int64 n = s.estimateBCP(negLit(v), 5);
        if (p == 1 && n == 1) {
            // Neither literal implies anything: fall back to the occurrence balance.
            p = order.occurrences(v);
            n = 0;
        }
        if (p != n) return Literal(v, p < n);
        return typeLiteral(s, v);
    }
    return balanceLiteral(s, v, order.occurrences(v));
}

// ---------------------------------------------------------------------------
// BreltVsids: interface

BreltVsids::BreltVsids(bool loops)
    : varHeap(MoreActive{&scores}), inc(1.0), useLoops(loops), resetOnInit(true) {}

BreltVsids::~BreltVsids() {}

void BreltVsids::startInit(const Solver& s) {
    if (resetOnInit) scores.clear();
    scores.resize(s.numVars() + 1, VarScore{0.0, 0});
}

// A fresh heap is filled in variable order with the MOMS scores as
// activities; a heap kept over an incremental step only gains the free
// variables missing from it, with the activities they have.
void BreltVsids::endInit(Solver& s) {
    if (scores.size() < s.numVars() + 1) scores.resize(s.numVars() + 1, VarScore{0.0, 0});
    if (resetOnInit) varHeap.clear();
    inc = 1.0;
    const bool fromMoms = varHeap.empty();
    double max = 0.0;
    for (Var v = 1; v <= s.numVars(); ++v) {
        if (s.value(v) != value_free || (!resetOnInit && varHeap.is_in_queue(v))) continue;
        if (fromMoms) {
            scores[v].activity = static_cast<double>(momsScore(s, v));
            max = std::max(max, scores[v].activity);
        }
        varHeap.push(v);
    }
    // Dividing all activities by the same value keeps the heap order.
    if (fromMoms && max > 0.0) {
        for (VarScore& x : scores) x.activity /= max;
    }
}

void BreltVsids::reinit(bool discard) { resetOnInit = discard; }

void BreltVsids::resurrect(const Solver&, Var v) {
    if (varHeap.is_in_queue(v)) {
        varHeap.update(v);
    } else {
        varHeap.push(v);
    }
}

// Variables fixed at the top level never become free again.
void BreltVsids::simplify(const Solver& s, uint32 st) {
    const LitVec& trail = s.trail();
    for (uint32 i = st; i < trail.size(); ++i) {
        if (varHeap.is_in_queue(trail[i].var())) varHeap.remove(trail[i].var());
    }
}

void BreltVsids::undoUntil(const Solver& s, uint32 st) {
    const LitVec& trail = s.trail();
    for (uint32 i = st; i < trail.size(); ++i) {
        if (!varHeap.is_in_queue(trail[i].var())) varHeap.push(trail[i].var());
    }
}

// Problem constraints leave the scores alone; loop nogoods grow the
// activities only with useLoops and never the increment.
void BreltVsids::newConstraint(const Solver& s, const Literal* first, uint32 n,
                               Constraint_t::Type t) {
    if (t == Constraint_t::typeStatic) return;
    const bool raise = t == Constraint_t::typeConflict || useLoops;
    for (const Literal *p = first, *end = first + n; p != end; ++p) {
        scores[p->var()].occurrences += p->sign() ? -1 : 1;
        if (raise) bump(p->var());
    }
    if (t == Constraint_t::typeConflict) {
        inc *= 1.0 / (s.stableMode() ? s.strategies.stableDecay : 0.95);
    }
}

// The first call of an analysis names variable 0; afterwards r is the
// literal being resolved away.
void BreltVsids::updateReason(const Solver&, const LitVec&, Literal r) {
    if (r.var() != sentVar) bump(r.var());
}

void BreltVsids::bump(Var v) {
    if ((scores[v].activity += inc) > 1e100) {
        for (VarScore& x : scores) x.activity *= 1e-100;
        inc *= 1e-100;
    }
    if (varHeap.is_in_queue(v)) varHeap.decrease(v); // moves towards the top
}

// Every free variable is in the heap, so it cannot run empty here.
Literal BreltVsids::doSelect(Solver& s) {
    assert(!varHeap.empty());
    while (s.value(varHeap.top()) != value_free) {
        varHeap.pop();
        assert(!varHeap.empty());
    }
    return selectLiteral(s, varHeap.top());
}

// Assigned variables leave the heap as doSelect would drop them; those the
// restart frees go back in through undoUntil.
uint32 BreltVsids::reusableLevel(Solver& s) {
    while (!varHeap.empty() && s.value(varHeap.top()) != value_free) varHeap.pop();
    if (varHeap.empty()) return s.decisionLevel();
    const double next = scores[varHeap.top()].activity;
    uint32 dl = 0;
    while (dl != s.decisionLevel() && scores[s.decision(dl + 1).var()].activity > next) ++dl;
    return dl;
}

Literal BreltVsids::selectLiteral(const Solver& s, Var v) const {
    Literal saved = savedLiteral(s, v);
    return saved.var() != sentVar ? saved : balanceLiteral(s, v, scores[v].occurrences);
}

Literal BreltVsids::selectRange(Solver&, const Literal* first, const Literal* last) {
    const Literal* best = first;
    for (const Literal* p = first + 1; p < last; ++p) {
        if (scores[p->var()].activity > scores[best->var()].activity) best = p;
    }
    return *best;
}

// ---------------------------------------------------------------------------
// BreltVmtf: the variable list

void BreltVmtf::VarList::clear() {
    links.clear();
    links.push_back(Link{sentinel, sentinel, false});
}

void BreltVmtf::VarList::grow(Var v) {
    if (links.size() < v + 1) links.resize(v + 1, Link{sentinel, sentinel, false});
}

void BreltVmtf::VarList::insertAfter(Var pos, Var v) {
    const Var n = links[pos].next;
    links[v] = Link{pos, n, true};
    links[pos].next = v;
    links[n].prev = v;
}

void BreltVmtf::VarList::detach(Var v) {
    links[links[v].prev].next = links[v].next;
    links[links[v].next].prev = links[v].prev;
}

void BreltVmtf::VarList::pushBack(Var v) { insertAfter(links[sentinel].prev, v); }

void BreltVmtf::VarList::moveToFront(Var v) {
    assert(linked(v));
    if (links[sentinel].next == v) return;
    detach(v);
    insertAfter(sentinel, v);
}

void BreltVmtf::VarList::unlink(Var v) {
    detach(v);
    links[v].linked = false;
}

// ---------------------------------------------------------------------------
// BreltVmtf: scores

namespace {
// An activity last synchronised at decay step synced, seen at step now: two
// bits are lost per step, so 16 steps clear any 32-bit value. A step count
// below synced occurs only after an incremental step reset the counter; such
// an entry has no pending steps.
uint32 decayedActivity(uint32 activity, uint32 synced, uint32 now) {
    if (synced >= now) return activity;
    const uint32 steps = now - synced;
    return steps >= 16 ? 0u : activity >> (2 * steps);
}
} // namespace

BreltVmtf::VarScore& BreltVmtf::update(Var v) {
    VarScore& x = scores[v];
    if (x.syncedDecay != decayCount) {
        x.activity = decayedActivity(x.activity, x.syncedDecay, decayCount);
        x.syncedDecay = decayCount;
    }
    return x;
}

uint32 BreltVmtf::activity(Var v) const {
    return decayedActivity(scores[v].activity, scores[v].syncedDecay, decayCount);
}

bool BreltVmtf::LessLevel::operator()(Var x, Var y) const {
    const uint32 lx = s.level(x), ly = s.level(y);
    return lx < ly || (lx == ly && scores[x].activity > scores[y].activity);
}

// movers is a heap under LessLevel whose top is its greatest element: the
// candidate to be displaced by a lesser one.
void BreltVmtf::pushMover(const LessLevel& less, Var v) {
    movers.push_back(v);
    int32 i = int32(movers.size()) - 1;
    while (i > 0 && less(movers[uint32((i - 1) / 2)], v)) {
        movers[uint32(i)] = movers[uint32((i - 1) / 2)];
        i = (i - 1) / 2;
    }
    movers[uint32(i)] = v;
}

// Drops the top: the hole left at the root sinks along the greater children
// to a leaf, the last element fills it and rises; then v enters at the end.
void BreltVmtf::replaceTopMover(const LessLevel& less, Var v) {
    const int32 last = int32(movers.size()) - 1;
    const Var x = movers[uint32(last)];
    movers[uint32(last)] = movers[0];
    int32 i = 0;
    while (i < (last - 1) / 2) {
        int32 c = 2 * i + 2;
        if (less(movers[uint32(c)], movers[uint32(c - 1)])) --c;
        movers[uint32(i)] = movers[uint32(c)];
        i = c;
    }
    if (last % 2 == 0 && i == (last - 2) / 2) {
        movers[uint32(i)] = movers[uint32(2 * i + 1)];
        i = 2 * i + 1;
    }
    while (i > 0 && less(movers[uint32((i - 1) / 2)], x)) {
        movers[uint32(i)] = movers[uint32((i - 1) / 2)];
        i = (i - 1) / 2;
    }
    movers[uint32(i)] = x;
    movers.pop_back();
    pushMover(less, v);
}

// ---------------------------------------------------------------------------
// BreltVmtf: interface

BreltVmtf::BreltVmtf(uint32 limit, bool loops)
    : listFront(VarList::sentinel), decayCount(0), moveLimit(limit), useLoops(loops),
      resetOnInit(true) {}

BreltVmtf::~BreltVmtf() {}

void BreltVmtf::startInit(const Solver& s) {
    if (resetOnInit) {
        scores.clear();
        varList.clear();
    }
    scores.resize(s.numVars() + 1, VarScore{0, 0, 0});
    varList.grow(s.numVars());
}

// Variable 0's activity counts the conflict analyses: a list kept over an
// incremental step is sorted by MOMS again only if no conflict occurred.
void BreltVmtf::endInit(Solver& s) {
    if (scores.size() < s.numVars() + 1) scores.resize(s.numVars() + 1, VarScore{0, 0, 0});
    if (resetOnInit) varList.clear();
    varList.grow(s.numVars());
    const bool fromMoms = resetOnInit || update(sentVar).activity == 0;
    for (Var v = 1; v <= s.numVars(); ++v) {
        if (s.value(v) != value_free || varList.linked(v)) continue;
        if (fromMoms) update(v).activity = momsScore(s, v);
        varList.pushBack(v);
    }
    if (fromMoms) {
        VarVec order;
        for (Var v = firstInList(); v != VarList::sentinel; v = nextInList(v)) order.push_back(v);
        std::stable_sort(order.begin(), order.end(), LessLevel(s, scores));
        varList.clear();
        varList.grow(s.numVars());
        for (Var v : order) {
            varList.pushBack(v);
            update(v).activity = 0;
        }
    }
    listFront = firstInList();
    decayCount = 0;
}

void BreltVmtf::reinit(bool discard) { resetOnInit = discard; }

void BreltVmtf::resurrect(const Solver&, Var v) {
    if (!varList.linked(v)) {
        varList.pushBack(v);
    } else {
        listFront = firstInList();
    }
}

// Variables fixed at the top level never become free again.
void BreltVmtf::simplify(const Solver& s, uint32 st) {
    const LitVec& trail = s.trail();
    for (uint32 i = st; i < trail.size(); ++i) {
        if (varList.linked(trail[i].var())) varList.unlink(trail[i].var());
    }
    listFront = firstInList();
}

// Undone variables may be free anywhere in the list.
void BreltVmtf::undoUntil(const Solver&, uint32) { listFront = firstInList(); }

// The asserting literal of a conflict nogood is free, so at level 0 under
// LessLevel: with a limit of at least one it is always moved.
void BreltVmtf::newConstraint(const Solver& s, const Literal* first, uint32 n,
                              Constraint_t::Type t) {
    if (t == Constraint_t::typeStatic) return;
    const uint32 k = t == Constraint_t::typeConflict ? moveLimit : moveLimit / 2;
    const bool count = t == Constraint_t::typeConflict || useLoops;
    const LessLevel less(s, scores);
    for (const Literal *p = first, *end = first + n; p != end; ++p) {
        const Var v = p->var();
        scores[v].occurrences += p->sign() ? -1 : 1;
        if (!count) continue;
        ++update(v).activity;
        if (movers.size() < k) {
            pushMover(less, v);
        } else if (k > 0 && less(v, movers[0])) {
            replaceTopMover(less, v);
        }
    }
    for (Var v : movers) {
        if (varList.linked(v)) varList.moveToFront(v);
    }
    movers.clear();
    listFront = firstInList();
}

// The first call of an analysis names variable 0, which so counts conflicts.
void BreltVmtf::updateReason(const Solver&, const LitVec&, Literal r) {
    ++update(r.var()).activity;
}

// listFront rests on the sentinel only when the list was empty when it was
// last set; a variable resurrected since then is linked behind it.
Literal BreltVmtf::doSelect(Solver& s) {
    if ((s.stats.choices + 1) % 512 == 0) ++decayCount;
    if (listFront == VarList::sentinel) listFront = firstInList();
    while (listFront != VarList::sentinel && s.value(listFront) != value_free) {
        listFront = varList.next(listFront);
    }
    assert(listFront != VarList::sentinel);
    const Var v = listFront;
    if (s.numFreeVars() < 2) return getLiteral(s, v);
    uint32 b = 1;
    Var w = varList.next(v);
    for (; w != VarList::sentinel && s.value(w) != value_free; w = varList.next(w)) ++b;
    assert(w != VarList::sentinel);
    if (w == VarList::sentinel || update(w).activity < update(v).activity + 2 * b + 3) {
        return getLiteral(s, v);
    }
    return getLiteral(s, w);
}

// Every variable before the first free one is assigned, so the walk to it
// visits no more variables than the trail holds.
uint32 BreltVmtf::reusableLevel(Solver& s) {
    const uint32 top = s.decisionLevel();
    listedAhead.clear();
    listedAhead.resize(top + 1, 0);
    Var v = firstInList();
    for (; v != VarList::sentinel && s.value(v) != value_free; v = varList.next(v)) {
        const uint32 dl = s.level(v);
        if (dl != 0 && s.decision(dl).var() == v) listedAhead[dl] = 1;
    }
    if (v == VarList::sentinel) return top;
    uint32 dl = 0;
    while (dl != top && listedAhead[dl + 1]) ++dl;
    return dl;
}

Literal BreltVmtf::getLiteral(const Solver& s, Var v) const {
    Literal saved = savedLiteral(s, v);
    return saved.var() != sentVar ? saved : balanceLiteral(s, v, scores[v].occurrences);
}

Literal BreltVmtf::selectRange(Solver&, const Literal* first, const Literal* last) {
    const Literal* best = first;
    for (const Literal* p = first + 1; p < last; ++p) {
        if (update(p->var()).activity > update(best->var()).activity) best = p;
    }
    return *best;
}

} // namespace Brelt
