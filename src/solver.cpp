// The solver's state and its problem: variables, the constraint database
// with its watch lists, the undo lists of decision levels, the list of post
// propagators, and top-level simplification.
//
// Problem constraints arrive between startAddConstraints and
// endAddConstraints; clauses of one to three literals never become objects
// but live in the watch records. Top-level simplification runs whenever the
// search stands at level 0 with units it has not yet applied: the clauses
// these satisfy are removed and the literals they falsify are dropped, so
// that propagation never visits them again. The techniques of the search
// have files of their own: propagate.cpp, conflict_analysis.cpp,
// reduce_learnts.cpp, restart_policy.cpp and search.cpp.

#include "solver.h"

#include "clause.h"
#include "heuristics.h"
#include "proof.h"
#include "satelite.h"

#include <new>

namespace Brelt {

namespace {
// Doubles as the number of decision levels reserved up front and the number of undo lists placed
// in the free pool.
const uint32 initialUndoLists = 25;
const uint32 undoListCapacity = 10;

// Removes one entry equal to p from a binary list (order not kept).
void removeBinary(WatchList& list, Literal p) {
    const WatchRange<const Literal> b = list.binary();
    for (uint32 i = 0; i != b.size(); ++i) {
        if (b[i] == p) {
            list.eraseBinary(i);
            return;
        }
    }
}

// Removes the first pair that contains p from a ternary list (order not kept).
void removeTernary(WatchList& list, Literal p) {
    const WatchRange<const TernaryWatch> t = list.ternary();
    for (uint32 i = 0; i != t.size(); ++i) {
        if (t[i].first == p || t[i].second == p) {
            list.eraseTernary(i);
            return;
        }
    }
}
} // namespace

// ---------------------------------------------------------------------------
// Construction and variables
// ---------------------------------------------------------------------------

Solver::Solver()
    : randHeur(nullptr), levConflicts(nullptr), proof_(nullptr), undoHead(nullptr), units(0),
      binCount(0), ternCount(0), levelStampId(0), failStampId(0), lastSimplify(0), rootLevel_(0),
      btLevel(0), numEliminated(0), shuffle(false), stopPoll{nullptr, nullptr},
      learnHook{nullptr, nullptr, 0} {
    // The sentinel: true at level 0 with both seen marks, so it never enters
    // a learnt nogood.
    varInfo.push_back(VarInfo::created);
    assign.words.push_back(AssignWord::make(0, value_true) | AssignWord::seenBoth);
    assign.reasons.push_back(Antecedent());
}

Solver::~Solver() { freeMemory(); }

// Constraints and post propagators are released through destroy(), not delete. Undo lists live in
// two places, attached to open levels and chained in the free pool, and both are emptied here.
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
        // Element 0 holds the link to the next free list, so it must be read before the list is
        // deleted.
        UndoList* n = reinterpret_cast<UndoList*>((*undoHead)[0]);
        delete undoHead;
        undoHead = n;
    }
}

void Solver::reset() {
    // Every member is rebuilt, including the owned strategies objects.
    this->~Solver();
    // Rebuilds the object at the same address, so pointers to this solver stay usable while
    // everything it owned before is gone.
    new (this) Solver();
}

void Solver::reserveVars(uint32 n) {
    varInfo.reserve(n);
    assign.words.reserve(n);
    assign.reasons.reserve(n);
}

// The new variable's number is the old table size. The sentinel occupies 0, so the first variable
// added is 1. The info, word and reason tables must grow together because they share this index.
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
    // The table of saved phases is created on first use and grows to cover the known variables at
    // once; value_free marks a variable without a saved phase.
    if (assign.saved.size() <= v) assign.saved.resize(assign.words.size(), value_free);
    assign.saved[v] = x;
}

// ---------------------------------------------------------------------------
// Adding the problem
// ---------------------------------------------------------------------------

void Solver::startAddConstraints() {
    // Two watch lists per variable, one for each sign, with the sentinel included. The
    // short-clause adders index this table directly, so variables must exist before this call and
    // clauses must come after it.
    watches.resize(2 * varInfo.size());
    assign.trail.reserve(numVars() + 1);
    levels.reserve(initialUndoLists);
    // Skipped when the pool already has lists, so a second round of adding constraints does not
    // allocate another set.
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

// The sentinel literal serves as the reason: it is true at level 0 and marked seen, so analysis
// drops it, yet the literal is not mistaken for a decision, which has a null reason. Above level 0
// the fact is also recorded with level 0, since the assignment made here is lost on backtracking.
bool Solver::addUnary(Literal p) {
    if (decisionLevel() != 0) impliedLits.push_back(ImpliedLiteral{p, 0, Antecedent(posLit(0))});
    return force(p, Antecedent(posLit(0)));
}

bool Solver::addBinary(Literal p, Literal q, bool asserting) {
    ++binCount;
    watches[(~p).index()].pushBinary(q);
    watches[(~q).index()].pushBinary(p);
    return !asserting || force(p, Antecedent(~q));
}

bool Solver::addTernary(Literal p, Literal q, Literal r, bool asserting) {
    ++ternCount;
    watches[(~p).index()].pushTernary(TernaryWatch{q, r});
    watches[(~q).index()].pushTernary(TernaryWatch{p, r});
    watches[(~r).index()].pushTernary(TernaryWatch{p, q});
    return !asserting || force(p, Antecedent(~q, ~r));
}

// The solver takes over c and later destroys it, in reduceLearnts, simplifyDB or freeMemory. The
// size is used for the statistics alone.
void Solver::addLearnt(LearntConstraint* c, uint32 size, Constraint_t::Type t) {
    learnts.push_back(c);
    stats.addLearnt(size, t);
}

bool Solver::endAddConstraints() {
    Antecedent::checkPlatformAssumptions();
    if (strategies.satPrePro) {
        // Detached while it runs, so that the clauses it hands back reach the solver.
        SatPreprocessor* pre = strategies.releaseSatPrePro();
        // The preprocessor is attached again even when it fails, so its ownership returns to the
        // strategies before the early exit.
        bool ok = pre->preprocess();
        strategies.setSatPrePro(pre);
        stats.eliminated = numEliminated;
        if (!ok) return false;
    }
    // Consequences of the added facts are drawn before the heuristic finishes its setup, and once
    // more afterwards in case that setup assigned something. A false result at this point means
    // the problem has no solution.
    if (!propagate()) return false;
    strategies.heuristic->endInit(*this);
    if (!propagate() || !simplify()) return false;
    // Counted after simplification, so short clauses that were satisfied at level 0 are no longer
    // included.
    stats.constraints = numConstraints();
    stats.binary = binCount;
    stats.ternary = ternCount;
    if (randHeur) randHeur->endInit(*this);
    assert(checkInvariants());
    return true;
}

// An eliminated variable gets a value without entering the trail. It thus looks assigned and is
// not chosen for branching, but no watch list is walked for it. Bringing it back frees the word
// and tells the heuristic that the variable can be chosen again.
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
    // A binary or ternary clause counts as 1; longer constraints give their own estimate.
    uint32 r = binCount + ternCount;
    for (const Constraint* c : constraints) r += c->estimateComplexity(*this);
    return r;
}

// ---------------------------------------------------------------------------
// Watches and undo lists
// ---------------------------------------------------------------------------

void Solver::removeWatch(Literal p, Constraint* c) {
    WatchList& wl = watches[p.index()];
    const WatchRange<Watch> ws = wl.generic();
    for (uint32 i = 0; i != ws.size(); ++i) {
        if (ws[i].con == c) {
            wl.eraseGeneric(i);
            return;
        }
    }
}

Watch* Solver::getWatch(Literal p, Constraint* c) const {
    if (p.index() >= watches.size()) return nullptr;
    for (const Watch& w : watches[p.index()].generic()) {
        if (w.con == c) return const_cast<Watch*>(&w);
    }
    return nullptr;
}

uint32 Solver::numWatches(Literal p) const {
    if (p.index() >= watches.size()) return 0;
    return watches[p.index()].size();
}

// A free undo list is empty except for element 0, the next free list.
Solver::UndoList* Solver::allocUndo() {
    // Clearing removes the link stored in element 0, so the caller receives an empty list.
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

// Levels count from 1 while the array counts from 0, hence dl - 1. Level 0 is not undone and has
// no list. The list is created on the first registration, so levels nobody watches cost nothing.
void Solver::addUndoWatch(uint32 dl, Constraint* c) {
    assert(dl != 0 && dl <= decisionLevel());
    DLevel& l = levels[dl - 1];
    if (!l.undo) l.undo = allocUndo();
    l.undo->push_back(c);
}

// Removes one registration and fills the gap with the last one, so the order of undo callbacks can
// change. False means that nothing was registered for c at that level.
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
// Top-level simplification
// ---------------------------------------------------------------------------

bool Solver::simplify() {
    // Above level 0 this is a successful no-op, so the search can call it after each conflict
    // without checking the level.
    if (decisionLevel() != 0) return true;
    if (hasConflict()) return false;
    if (lastSimplify != assign.trail.size()) {
        // simplifySAT moves lastSimplify, so the old value is kept to tell the heuristic where the
        // new top-level literals begin.
        uint32 old = lastSimplify;
        if (!simplifySAT()) return false;
        strategies.heuristic->simplify(*this, old);
    }
    // Reached with the flag still set when a shuffle was requested but no new top-level literal
    // exists.
    if (shuffle) simplifySAT();
    return true;
}

bool Solver::simplifySAT() {
    if (queueSize() != 0 && !propagate()) return false;
    // The queue position is borrowed as the loop index. It ends at the trail size, which again
    // means an empty queue.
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
    // Cleared after both databases are done, because simplifyDB passes the flag on to the
    // constraints.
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
    WatchList& pos = watches[p.index()];
    WatchList& neg = watches[(~p).index()];
    // Clauses ~p v q: satisfied by q, which is true at level 0 too; they are
    // counted and removed when q itself is simplified.
    pos.clearBinary();
    binCount -= neg.binary().size(); // clauses p v q
    for (const Literal q : neg.binary()) removeBinary(watches[(~q).index()], p);
    neg.clearBinary();
    ternCount -= neg.ternary().size(); // clauses p v q v r
    for (const TernaryWatch& t : neg.ternary()) {
        removeTernary(watches[(~t.first).index()], p);
        removeTernary(watches[(~t.second).index()], p);
    }
    neg.clearTernary();
    for (const TernaryWatch& t : pos.ternary()) { // clauses ~p v q v r become q v r
        if (value(t.first.var()) != value_free || value(t.second.var()) != value_free) continue;
        if (proof_) {
            const Literal old[3] = {~p, t.first, t.second};
            proof_->addClause(old + 1, 2);
            proof_->deleteClause(old, 3);
        }
        --ternCount;
        removeTernary(watches[(~t.first).index()], ~p);
        removeTernary(watches[(~t.second).index()], ~p);
        ++binCount;
        watches[(~t.first).index()].pushBinary(t.second);
        watches[(~t.second).index()].pushBinary(t.first);
    }
    pos.clearTernary();
    pos.clearGeneric();
    neg.clearGeneric();
}

void Solver::proofDelete(const LearntConstraint& c) {
    if (!proof_ || c.type() != Constraint_t::typeConflict) return;
    proofLits.clear();
    static_cast<const Clause&>(c).toLits(proofLits);
    proof_->deleteClause(proofLits);
}

// ---------------------------------------------------------------------------
// Post propagators
// ---------------------------------------------------------------------------

void Solver::PPList::add(PostPropagator* pp) {
    // The list is sorted by ascending priority, and equal priorities keep their order of arrival.
    // Priority 0 is the exception and goes to the very front: adding 0 to the list 0, 5 puts the
    // new one first, adding 5 puts it last.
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
    // look points to the first propagator of lookahead priority or above. The strict comparison
    // keeps the earlier one among equals.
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
    // The list is sorted, so the successor has at least the same priority, or is null when no
    // lookahead propagator is left.
    if (look == pp) look = pp->next;
    pp->next = nullptr;
    cursor = head;
}

bool Solver::PPList::isModel(Solver& s) {
    // A new candidate model restarts the round of symmetric models from the first propagator.
    cursor = head;
    for (PostPropagator* x = head; x; x = x->next) {
        if (!x->isModel(s)) return false;
    }
    return true;
}

bool Solver::PPList::nextSymModel(Solver& s, bool expand) {
    // The cursor survives between calls, so one propagator can hand out several models before the
    // next one gets its turn. Once none has more, it rewinds to the head.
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
