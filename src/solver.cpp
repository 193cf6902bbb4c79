#include "solver.h"

#include "clause.h"
#include "heuristics.h"
#include "interrupt.h"
#include "satelite.h"

#include <algorithm>
#include <new>

namespace Brelt {

namespace {
const uint32 initialUndoLists = 25;
const uint32 undoListCapacity = 10;

// Removes one entry equal to p from a binary list (order not kept).
void removeBinary(LitVec& list, Literal p) {
    for (uint32 i = 0; i != list.size(); ++i) {
        if (list[i] == p) {
            list[i] = list.back();
            list.pop_back();
            return;
        }
    }
}

// Removes the first pair that contains p from a ternary list (order not kept).
void removeTernary(vek_lib::pod_vector<TernaryWatch>& list, Literal p) {
    for (uint32 i = 0; i != list.size(); ++i) {
        if (list[i].first == p || list[i].second == p) {
            list[i] = list.back();
            list.pop_back();
            return;
        }
    }
}

// Advances id to a stamp that no entry of stamps carries yet.
uint32 nextStamp(vek_lib::pod_vector<uint32>& stamps, uint32& id) {
    if (++id == 0) { // wrapped: old stamps could look current
        std::fill(stamps.begin(), stamps.end(), 0u);
        id = 1;
    }
    return id;
}

// Bit of an antecedent kind in SolverStrategies::cflMinAntes.
uint32 cflMinBit(Antecedent::Type t) { return 1u << ((uint32(t) + 1) >> 1); }
} // namespace

// ---------------------------------------------------------------------------
// Construction and variables
// ---------------------------------------------------------------------------

Solver::Solver()
    : propWatch(&noWatch), noWatch{nullptr, 0, negLit(sentVar)}, randHeur(nullptr),
      levConflicts(nullptr), undoHead(nullptr), units(0), binCount(0), ternCount(0),
      levelStampId(0), failStampId(0), lastSimplify(0), rootLevel_(0), btLevel(0), numEliminated(0),
      shuffle(false) {
    // The sentinel: true at level 0 with both seen marks, so it never enters
    // a learnt nogood.
    varInfo.push_back(VarInfo::created);
    assign.words.push_back(AssignWord::make(0, value_true) | AssignWord::seenBoth);
    assign.reasons.push_back(Antecedent());
}

Solver::~Solver() { freeMemory(); }

void Solver::freeMemory() {
    for (Constraint* c : constraints) c->destroy();
    for (Constraint* c : learnts) c->destroy();
    constraints.clear();
    learnts.clear();
    post.destroyAll();
    delete randHeur;
    randHeur = nullptr;
    delete levConflicts;
    levConflicts = nullptr;
    for (DLevel& l : levels) delete l.undo;
    levels.clear();
    while (undoHead) {
        UndoList* n = reinterpret_cast<UndoList*>((*undoHead)[0]);
        delete undoHead;
        undoHead = n;
    }
}

void Solver::reset() {
    // Every member is rebuilt, including the owned strategies objects.
    this->~Solver();
    new (this) Solver();
}

void Solver::reserveVars(uint32 n) {
    varInfo.reserve(n);
    assign.words.reserve(n);
    assign.reasons.reserve(n);
}

Var Solver::addVar(Var_t::Value type, bool eq) {
    Var v = varInfo.size();
    uint8 info = VarInfo::created | (type == Var_t::bodyVar ? VarInfo::body : 0);
    if (eq) info ^= VarInfo::eq;
    varInfo.push_back(info);
    assign.words.push_back(0);
    assign.reasons.push_back(Antecedent());
    return v;
}

void Solver::setSavedValue(Var v, ValueRep x) {
    if (assign.saved.size() <= v) assign.saved.resize(assign.words.size(), value_free);
    assign.saved[v] = x;
}

// ---------------------------------------------------------------------------
// Adding the problem
// ---------------------------------------------------------------------------

void Solver::startAddConstraints() {
    watches.resize(2 * varInfo.size());
    assign.trail.reserve(numVars() + 1);
    levels.reserve(initialUndoLists);
    if (!undoHead) {
        for (uint32 i = 0; i != initialUndoLists; ++i) {
            UndoList* u = new UndoList();
            u->reserve(undoListCapacity);
            releaseUndo(u);
        }
    }
    strategies.heuristic->startInit(*this);
    if (strategies.satPrePro) strategies.satPrePro->setSolver(this);
    stats.vars = numVars();
    stats.eliminated = stats.constraints = stats.binary = stats.ternary = 0;
}

bool Solver::addUnary(Literal p) {
    if (decisionLevel() != 0) impliedLits.push_back(ImpliedLiteral{p, 0, Antecedent(posLit(0))});
    return force(p, Antecedent(posLit(0)));
}

bool Solver::addBinary(Literal p, Literal q, bool asserting) {
    ++binCount;
    watches[(~p).index()].binary.push_back(q);
    watches[(~q).index()].binary.push_back(p);
    return !asserting || force(p, Antecedent(~q));
}

bool Solver::addTernary(Literal p, Literal q, Literal r, bool asserting) {
    ++ternCount;
    watches[(~p).index()].ternary.push_back(TernaryWatch{q, r});
    watches[(~q).index()].ternary.push_back(TernaryWatch{p, r});
    watches[(~r).index()].ternary.push_back(TernaryWatch{p, q});
    return !asserting || force(p, Antecedent(~q, ~r));
}

void Solver::addLearnt(LearntConstraint* c, uint32 size, Constraint_t::Type t) {
    learnts.push_back(c);
    stats.addLearnt(size, t);
}

bool Solver::endAddConstraints() {
    Antecedent::checkPlatformAssumptions();
    if (strategies.satPrePro) {
        // Detached while it runs, so that the clauses it hands back reach the solver.
        SatPreprocessor* pre = strategies.releaseSatPrePro();
        bool ok = pre->preprocess();
        strategies.setSatPrePro(pre);
        stats.eliminated = numEliminated;
        if (!ok) return false;
    }
    if (!propagate()) return false;
    strategies.heuristic->endInit(*this);
    if (!propagate() || !simplify()) return false;
    stats.constraints = numConstraints();
    stats.binary = binCount;
    stats.ternary = ternCount;
    if (randHeur) randHeur->endInit(*this);
    assert(checkInvariants());
    return true;
}

void Solver::eliminate(Var v, bool elim) {
    if (elim && !eliminated(v)) {
        setVarFlag(v, VarInfo::eliminated, true);
        assign.words[v] = AssignWord::make(0, value_true);
        ++numEliminated;
    } else if (!elim && eliminated(v)) {
        setVarFlag(v, VarInfo::eliminated, false);
        assign.words[v] = 0;
        --numEliminated;
        strategies.heuristic->resurrect(*this, v);
    }
}

uint32 Solver::problemComplexity() const {
    uint32 r = binCount + ternCount;
    for (const Constraint* c : constraints) r += c->estimateComplexity(*this);
    return r;
}

// ---------------------------------------------------------------------------
// Watches and undo lists
// ---------------------------------------------------------------------------

void Solver::removeWatch(Literal p, Constraint* c) {
    vek_lib::pod_vector<Watch>& ws = watches[p.index()].generic;
    for (uint32 i = 0; i != ws.size(); ++i) {
        if (ws[i].con == c) {
            ws.erase(ws.begin() + i);
            return;
        }
    }
}

Watch* Solver::getWatch(Literal p, Constraint* c) const {
    if (p.index() >= watches.size()) return nullptr;
    const vek_lib::pod_vector<Watch>& ws = watches[p.index()].generic;
    for (const Watch& w : ws) {
        if (w.con == c) return const_cast<Watch*>(&w);
    }
    return nullptr;
}

uint32 Solver::numWatches(Literal p) const {
    if (p.index() >= watches.size()) return 0;
    const WL& wl = watches[p.index()];
    return wl.binary.size() + wl.ternary.size() + wl.generic.size();
}

// A free undo list is empty except for element 0, the next free list.
Solver::UndoList* Solver::allocUndo() {
    if (!undoHead) return new UndoList();
    UndoList* u = undoHead;
    undoHead = reinterpret_cast<UndoList*>((*u)[0]);
    u->clear();
    return u;
}

void Solver::releaseUndo(UndoList* u) {
    u->clear();
    u->push_back(reinterpret_cast<Constraint*>(undoHead));
    undoHead = u;
}

void Solver::addUndoWatch(uint32 dl, Constraint* c) {
    assert(dl != 0 && dl <= decisionLevel());
    DLevel& l = levels[dl - 1];
    if (!l.undo) l.undo = allocUndo();
    l.undo->push_back(c);
}

bool Solver::removeUndoWatch(uint32 dl, Constraint* c) {
    if (dl == 0 || dl > decisionLevel() || !levels[dl - 1].undo) return false;
    UndoList& u = *levels[dl - 1].undo;
    for (uint32 i = 0; i != u.size(); ++i) {
        if (u[i] == c) {
            u[i] = u.back();
            u.pop_back();
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// Assigning and propagating
// ---------------------------------------------------------------------------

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

// Binary and ternary implications are handled inline, without a virtual
// call; the generic list is compacted in place while it is walked.
bool Solver::unitPropagate() {
    const uint32 dl = decisionLevel();
    const bool learning = strategies.search != SolverStrategies::noLearning;
    uint32* const words = assign.words.begin(); // the table does not grow while propagating
    while (assign.front != assign.trail.size()) {
        const Literal p = assign.trail[assign.front++];
        WL& wl = watches[p.index()];
        for (const Literal q : wl.binary) {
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
        for (const TernaryWatch& t : wl.ternary) {
            const ValueRep v1 = AssignWord::value(words[t.first.var()]);
            const ValueRep v2 = AssignWord::value(words[t.second.var()]);
            if (v1 == trueValue(t.first) || v2 == trueValue(t.second)) continue;
            if (v2 != value_free) { // t.second is false
                if (!force(t.first, Antecedent(p, ~t.second))) return false;
            } else if (v1 != value_free && !force(t.second, Antecedent(p, ~t.first))) {
                return false;
            }
        }
        vek_lib::pod_vector<Watch>& ws = wl.generic;
        uint32 j = 0, n = ws.size();
        for (uint32 i = 0; i != n; ++i) {
            Watch& w = ws[i];
            if (AssignWord::value(words[w.blocker.var()]) == trueValue(w.blocker)) {
                ws[j++] = w;
                continue;
            }
            propWatch = &w;
            PropResult r = w.con->propagate(p, w.data, *this);
            if (r.keepWatch) ws[j++] = w;
            if (!r.ok) { // keep the watches not yet visited
                while (++i != n) ws[j++] = ws[i];
                ws.resize(j);
                propWatch = &noWatch;
                return false;
            }
        }
        propWatch = &noWatch;
        ws.resize(j);
    }
    if (dl == 0) markTopLevel();
    return true;
}

// Level-0 literals are marked seen for good, so they never enter a learnt nogood.
void Solver::markTopLevel() {
    mark(units, assign.trail.size());
    units = assign.trail.size();
}

bool Solver::propagate() {
    if (unitPropagate() && post.propagate(*this, nullptr)) return true;
    assign.front = assign.trail.size();
    post.reset();
    return false;
}

bool Solver::test(Literal p, Constraint* c) {
    assume(p);
    --stats.choices;
    if (unitPropagate() && post.propagate(*this, post.look)) {
        if (c) c->undoLevel(*this);
        undoUntil(decisionLevel() - 1);
        return true;
    }
    assign.front = assign.trail.size();
    post.reset();
    return false;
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
        for (const Literal q : watches[a.trail[i].index()].binary) {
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

// ---------------------------------------------------------------------------
// Top-level simplification
// ---------------------------------------------------------------------------

bool Solver::simplify() {
    if (decisionLevel() != 0) return true;
    if (hasConflict()) return false;
    if (lastSimplify != assign.trail.size()) {
        uint32 old = lastSimplify;
        if (!simplifySAT()) return false;
        strategies.heuristic->simplify(*this, old);
    }
    if (shuffle) simplifySAT();
    return true;
}

bool Solver::simplifySAT() {
    if (queueSize() != 0 && !propagate()) return false;
    for (assign.front = lastSimplify; assign.front != assign.trail.size(); ++assign.front) {
        simplifyShort(assign.trail[assign.front]);
    }
    lastSimplify = assign.trail.size();
    if (shuffle) {
        for (ConstraintDB* db : {&constraints, &learnts}) {
            for (uint32 i = 1; i < db->size(); ++i) std::swap((*db)[i], (*db)[irand(i + 1)]);
        }
    }
    simplifyDB(constraints);
    simplifyDB(learnts);
    shuffle = false;
    assert(checkInvariants());
    return true;
}

void Solver::simplifyDB(ConstraintDB& db) {
    uint32 j = 0;
    for (uint32 i = 0; i != db.size(); ++i) {
        Constraint* c = db[i];
        if (c->simplify(*this, shuffle))
            c->destroy();
        else
            db[j++] = c;
    }
    db.resize(j);
}

// p is true at level 0 and fully propagated: drop the short clauses it
// satisfies and shorten those it falsifies.
void Solver::simplifyShort(Literal p) {
    WL& pos = watches[p.index()];
    WL& neg = watches[(~p).index()];
    // Clauses ~p v q: satisfied by q, which is true at level 0 too; they are
    // counted and removed when q itself is simplified.
    pos.binary.freeMemory();
    binCount -= neg.binary.size(); // clauses p v q
    for (const Literal q : neg.binary) removeBinary(watches[(~q).index()].binary, p);
    neg.binary.freeMemory();
    ternCount -= neg.ternary.size(); // clauses p v q v r
    for (const TernaryWatch& t : neg.ternary) {
        removeTernary(watches[(~t.first).index()].ternary, p);
        removeTernary(watches[(~t.second).index()].ternary, p);
    }
    neg.ternary.freeMemory();
    for (const TernaryWatch& t : pos.ternary) { // clauses ~p v q v r become q v r
        if (value(t.first.var()) != value_free || value(t.second.var()) != value_free) continue;
        --ternCount;
        removeTernary(watches[(~t.first).index()].ternary, ~p);
        removeTernary(watches[(~t.second).index()].ternary, ~p);
        ++binCount;
        watches[(~t.first).index()].binary.push_back(t.second);
        watches[(~t.second).index()].binary.push_back(t.first);
    }
    pos.ternary.freeMemory();
    pos.generic.freeMemory();
    neg.generic.freeMemory();
}

// ---------------------------------------------------------------------------
// Post propagators
// ---------------------------------------------------------------------------

void Solver::PPList::add(PostPropagator* pp) {
    const uint32 k = pp->priority();
    if (!head || k == 0 || k < head->priority()) {
        pp->next = head;
        head = pp;
    } else {
        PostPropagator* x = head;
        while (x->next && x->next->priority() <= k) x = x->next;
        pp->next = x->next;
        x->next = pp;
    }
    if (k >= PostPropagator::priorityLookahead && (!look || k < look->priority())) look = pp;
    cursor = head;
}

void Solver::PPList::remove(PostPropagator* pp) {
    if (!head) return;
    if (head == pp) {
        head = pp->next;
    } else {
        PostPropagator* x = head;
        while (x->next && x->next != pp) x = x->next;
        if (!x->next) return;
        x->next = pp->next;
    }
    if (look == pp) look = pp->next;
    pp->next = nullptr;
    cursor = head;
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

bool Solver::PPList::isModel(Solver& s) {
    cursor = head;
    for (PostPropagator* x = head; x; x = x->next) {
        if (!x->isModel(s)) return false;
    }
    return true;
}

bool Solver::PPList::nextSymModel(Solver& s, bool expand) {
    for (; cursor; cursor = cursor->next) {
        if (cursor->nextSymModel(s, expand)) return true;
    }
    cursor = head;
    return false;
}

void Solver::PPList::destroyAll() {
    while (head) {
        PostPropagator* n = head->next;
        head->destroy();
        head = n;
    }
    look = cursor = nullptr;
}

// ---------------------------------------------------------------------------
// Conflict analysis and backjumping
// ---------------------------------------------------------------------------

bool Solver::resolveConflict() {
    assert(hasConflict());
    ++stats.conflicts;
    stats.sumLevels += decisionLevel();
    if (rootLevel_ >= decisionLevel()) return false;
    if (decisionLevel() == btLevel || strategies.search == SolverStrategies::noLearning) {
        return backtrack();
    }
    const uint32 trailSize = assign.trail.size();
    uint32 sw, glue;
    uint32 a = analyzeConflict(sw, glue);
    updateGlueAverages(glue, trailSize);
    undoUntil(a);
    bool r = ClauseCreator::createClause(*this, Constraint_t::typeConflict, cc, sw, nullptr, glue);
    if (a < btLevel) {
        // The jump stopped at btLevel: re-assert the literal when the search
        // later goes below it.
        Literal p = assign.trail.back();
        impliedLits.push_back(ImpliedLiteral{p, a, reason(p.var())});
    }
    return r;
}

// First-UIP resolution. Literals of the top level that the walk passes are
// unassigned on the spot: the backjump undoes that level anyway. glue
// receives the number of decision levels of the learnt nogood cc.
uint32 Solver::analyzeConflict(uint32& sw, uint32& glue) {
    LitVec& trail = assign.trail;
    strategies.heuristic->undoUntil(*this, levels.back().trailPos);
    cc.clear();
    cc.push_back(Literal());
    strategies.heuristic->updateReason(*this, conflict_, Literal());
    const uint32 dl = decisionLevel();
    if (levelStamp.size() <= dl) levelStamp.resize(dl + 1, 0);
    const bool saveAll = strategies.saveProgress == SolverStrategies::saveAll;
    if (saveAll && assign.saved.size() < assign.words.size())
        assign.saved.resize(assign.words.size(), value_free);
    const bool glueUpdate = strategies.reduceFirst != 0;
    uint32 onLevel = 0, abstr = 0;
    Literal p;
    for (;;) {
        for (const Literal q : conflict_) {
            if (seen(q.var())) continue;
            markSeen(q.var());
            if (level(q.var()) == dl) {
                ++onLevel;
            } else {
                cc.push_back(~q);
                abstr |= levelBit(level(q.var()));
            }
        }
        while (!seen(trail.back().var())) {
            if (saveAll)
                assign.saveAndClear(trail.back().var());
            else
                assign.clearValue(trail.back().var());
            trail.pop_back();
        }
        p = trail.back();
        clearSeen(p.var());
        conflict_.clear();
        if (--onLevel == 0) break;
        appendReason(reason(p.var()), p, conflict_);
        if (glueUpdate) noteReasonUse(reason(p.var()), dl);
        strategies.heuristic->updateReason(*this, conflict_, p);
    }
    cc[0] = ~p;
    minimizeConflictClause(abstr);
    // Only glue reductions and glue restarts read the glue.
    const bool glueUsed = strategies.reduceFirst != 0 || strategies.restartMargin > 0.0;
    glue = glueUsed ? countLevels(cc, 0) : UINT32_MAX;
    sw = 1;
    if (cc.size() == 1) return 0;
    uint32 best = 0;
    for (uint32 i = 1; i != cc.size(); ++i) {
        clearSeen(cc[i].var());
        if (level(cc[i].var()) > best) {
            best = level(cc[i].var());
            sw = i;
        }
    }
    return best;
}

// Distinct decision levels above 0 among the variables of lits and dl (0 =
// none). Level stamps are compared with a fresh id, so nothing is cleared.
uint32 Solver::countLevels(const LitVec& lits, uint32 dl) {
    const uint32 id = nextStamp(levelStamp, levelStampId);
    levelStamp[0] = id;
    uint32 n = 0;
    if (dl != 0) {
        levelStamp[dl] = id;
        n = 1;
    }
    for (const Literal q : lits) {
        uint32& st = levelStamp[level(q.var())];
        if (st != id) {
            st = id;
            ++n;
        }
    }
    return n;
}

// a is the reason of a literal of level dl whose other reason literals are in
// conflict_. Learnt nogoods among the reasons record the use and their glue.
void Solver::noteReasonUse(const Antecedent& a, uint32 dl) {
    if (a.type() != Antecedent::generic || a.isNull()) return;
    Constraint* c = a.constraint();
    if (c->type() == Constraint_t::typeStatic) return;
    static_cast<LearntConstraint*>(c)->noteReasonUse(countLevels(conflict_, dl));
}

// Drops literals implied by the rest of cc. The trail above its current end
// is scratch space: literals pushed there keep their seen marks until the end.
// A literal whose check failed is not checked again within the same call, so
// that long implication chains are walked once, not once per literal of cc.
void Solver::minimizeConflictClause(uint32 abstr) {
    const uint32 t = assign.trail.size();
    if (strategies.recursiveStr) {
        if (failStamp.size() < assign.words.size()) failStamp.resize(assign.words.size(), 0);
        nextStamp(failStamp, failStampId);
    }
    uint32 j = 1;
    for (uint32 i = 1; i != cc.size(); ++i) {
        const Literal p = cc[i];
        const Antecedent& a = reason(p.var());
        if (a.isNull() || (strategies.cflMinAntes & cflMinBit(a.type())) == 0 ||
            !minimizeLitRedundant(~p, abstr)) {
            cc[j++] = p;
        }
    }
    cc.resize(j);
    while (assign.trail.size() != t) {
        clearSeen(assign.trail.back().var());
        assign.trail.pop_back();
    }
}

bool Solver::minimizeLitRedundant(Literal p, uint32 abstr) {
    LitVec& trail = assign.trail;
    if (!strategies.recursiveStr) {
        conflict_.clear();
        appendReason(reason(p.var()), p, conflict_);
        for (const Literal q : conflict_) {
            if (!seen(q.var())) return false;
        }
        trail.push_back(p);
        return true;
    }
    trail.push_back(p);
    const uint32 start = trail.size();
    uint32 next = start;
    Literal cur = p;
    for (;;) {
        conflict_.clear();
        appendReason(reason(cur.var()), cur, conflict_);
        for (const Literal q : conflict_) {
            if (seen(q.var())) continue;
            if (reason(q.var()).isNull() || (levelBit(level(q.var())) & abstr) == 0 ||
                failStamp[q.var()] == failStampId) {
                // Some literals of this walk may be redundant after all:
                // marking them failed only keeps them in cc, while checking
                // them again makes the minimization quadratic.
                failStamp[p.var()] = failStampId;
                while (trail.size() != start) {
                    failStamp[trail.back().var()] = failStampId;
                    clearSeen(trail.back().var());
                    trail.pop_back();
                }
                trail.pop_back(); // p stays marked: it is still in cc
                return false;
            }
            markSeen(q.var());
            trail.push_back(q);
        }
        if (next == trail.size()) return true;
        cur = trail[next++];
    }
}

bool Solver::backtrack() {
    for (;;) {
        if (rootLevel_ == decisionLevel()) return false;
        const uint32 l = decisionLevel() - 1;
        const Literal p = ~decision(decisionLevel());
        btLevel = l;
        undoUntil(l);
        // Without a reason: no later analysis may jump over the flipped decision.
        bool ok = force(p, Antecedent());
        uint32 j = 0;
        for (uint32 i = 0; i != impliedLits.size(); ++i) {
            if (ok) ok = force(impliedLits[i].lit, impliedLits[i].ante);
            if (impliedLits[i].level != l) impliedLits[j++] = impliedLits[i];
        }
        impliedLits.resize(j);
        if (ok) return true;
    }
}

bool Solver::decideNextBranch() {
    DecisionHeuristic* h = strategies.heuristic;
    if (randHeur && randHeur->frequency > nextRand(randSeed_g) / 32768.0) h = randHeur;
    if (numFreeVars() == 0) return false;
    Literal p = h->doSelect(*this);
    assert(value(p.var()) == value_free && p.var() != sentVar);
    return assume(p);
}

// ---------------------------------------------------------------------------
// Search
// ---------------------------------------------------------------------------

void Solver::initRandomHeuristic(double p) {
    if (!(p > 0.0)) {
        delete randHeur;
        randHeur = nullptr;
        return;
    }
    if (!randHeur) {
        randHeur = new SelectRandom();
        randHeur->endInit(*this);
    }
    randHeur->shuffle();
    randHeur->frequency = std::min(p, 1.0);
}

ValueRep Solver::search(uint64 maxConflicts, uint32 maxLearnts, double randProp, bool localR) {
    initRandomHeuristic(randProp);
    if (maxConflicts == 0) maxConflicts = 1;
    if (localR) {
        if (!levConflicts) levConflicts = new VarVec();
        levConflicts->clear();
        levConflicts->resize(decisionLevel() + 1, static_cast<uint32>(stats.conflicts));
    }
    for (;;) {
        if ((hasConflict() && !resolveConflict()) || !simplify()) return value_false;
        for (;;) {
            while (!propagate()) {
                if (!resolveConflict() || !simplify()) return value_false;
                if (restartDue(maxConflicts, localR) || interruptRequested()) {
                    undoUntil(0);
                    return value_free;
                }
            }
            if (learnts.size() > maxLearnts) reduceLearnts(0.75f);
            if (strategies.reduceFirst != 0 && stats.conflicts >= stats.nextReduce) {
                reduceLearntsByGlue();
            }
            if (interruptRequested()) return value_free;
            if (!decideNextBranch()) break;
        }
        if (post.isModel(*this)) {
            ++stats.models;
            if (strategies.satPrePro) strategies.satPrePro->extendModel(assign);
            return value_true;
        }
    }
}

// Removes learnt nogoods that are not locked: all of them for maxRem >= 1,
// otherwise at most floor(n * maxRem) of those whose activity is at most
// 1.5 times the average, taken from the front (the oldest).
void Solver::reduceLearnts(float maxRem) {
    const uint32 n = learnts.size();
    if (n == 0) return;
    const bool all = maxRem >= 1.0f;
    uint32 remMax = n;
    double limit = 0.0;
    if (!all) {
        uint64 sum = 0;
        for (uint32 i = 0; i != n; ++i) sum += getLearnt(i).activity();
        limit = 1.5 * (static_cast<double>(sum) / n);
        remMax = static_cast<uint32>(n * static_cast<double>(std::max(maxRem, 0.0f)));
    }
    uint32 j = 0;
    for (uint32 i = 0; i != n; ++i) {
        LearntConstraint& c = getLearnt(i);
        if (remMax == 0 || c.locked(*this) || (!all && c.activity() > limit)) {
            c.decreaseActivity();
            learnts[j++] = &c;
        } else {
            --remMax;
            c.removeWatches(*this);
            c.destroy();
        }
    }
    stats.deleted += n - j;
    learnts.resize(j);
    releaseWatchSlack();
    assert(checkInvariants());
}

// Watches migrate between literals, so a generic list keeps the capacity of
// its own busiest moment; summed over all literals that can exceed the live
// watches a hundredfold. Gives back what is far beyond the need.
void Solver::releaseWatchSlack() {
    for (WL& w : watches) {
        if (w.generic.capacity() > 4 * w.generic.size() + 16) w.generic.shrink_to_fit();
    }
}

void Solver::reduceLearntsByGlue() {
    const uint32 n = learnts.size();
    reduceOrder.clear();
    for (uint32 i = 0; i != n; ++i) {
        LearntConstraint& c = getLearnt(i);
        const uint32 g = c.glue();
        const bool used = c.clearUsed();
        if (g <= strategies.glueCore || (g <= strategies.glueMid && used) || c.locked(*this))
            continue;
        reduceOrder.push_back(i);
    }
    std::sort(reduceOrder.begin(), reduceOrder.end(), [this](uint32 a, uint32 b) {
        const LearntConstraint& x = getLearnt(a);
        const LearntConstraint& y = getLearnt(b);
        if (x.glue() != y.glue()) return x.glue() > y.glue();
        return x.activity() < y.activity();
    });
    const uint32 drop = reduceOrder.size() - reduceOrder.size() / 4;
    for (uint32 k = 0; k != drop; ++k) {
        LearntConstraint& c = getLearnt(reduceOrder[k]);
        c.removeWatches(*this);
        c.destroy();
        learnts[reduceOrder[k]] = nullptr;
    }
    uint32 j = 0;
    for (uint32 i = 0; i != n; ++i) {
        if (!learnts[i]) continue;
        getLearnt(i).decreaseActivity();
        learnts[j++] = learnts[i];
    }
    learnts.resize(j);
    stats.deleted += n - j;
    ++stats.reductions;
    stats.nextReduce =
        stats.conflicts + strategies.reduceFirst + uint64(strategies.reduceInc) * stats.reductions;
    releaseWatchSlack();
    assert(checkInvariants());
}

bool Solver::nextSymModel(bool expand) {
    if (expand) {
        if (strategies.satPrePro && strategies.satPrePro->hasSymModel()) {
            ++stats.models;
            strategies.satPrePro->extendModel(assign);
            return true;
        }
        if (post.nextSymModel(*this, true)) {
            ++stats.models;
            return true;
        }
        return false;
    }
    post.nextSymModel(*this, false);
    if (strategies.satPrePro) strategies.satPrePro->clearModel();
    return false;
}

#ifndef NDEBUG
bool Solver::checkInvariants() const {
    uint32 lev = 0;
    for (uint32 i = 0; i != assign.trail.size(); ++i) {
        while (lev < levels.size() && levels[lev].trailPos <= i) ++lev;
        Literal p = assign.trail[i];
        if (!isTrue(p) || level(p.var()) != lev) return false;
    }
    uint32 assigned = 0;
    for (Var v = 1; v <= numVars(); ++v) assigned += value(v) != value_free && !eliminated(v);
    return assigned == assign.trail.size() && assign.front <= assign.trail.size();
}
#endif

} // namespace Brelt
