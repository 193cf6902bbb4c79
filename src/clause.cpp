// Clauses: ClauseCreator filters a clause against level 0, picks its watches
// and keeps clauses of up to three literals inline in the watch lists; Clause
// holds longer ones, each watch carrying the other watched literal so that a
// satisfied clause is skipped, and contracts long learnt clauses.

#include "clause.h"

#include "heuristics.h"
#include "proof.h"
#include "satelite.h"
#include "solver.h"

#include <algorithm>
#include <new>

namespace Brelt {

namespace {
// Level of a literal for watch choice: free literals rank above all levels.
uint32 watchLevel(const Solver& s, Literal p) {
    return s.value(p.var()) == value_free ? UINT32_MAX : s.level(p.var());
}
} // namespace

// ---------------------------------------------------------------------------
// ClauseCreator
// ---------------------------------------------------------------------------

ClauseCreator::ClauseCreator(Solver* s)
    : solver(s), type_(Constraint_t::typeStatic), swIndex(0), sat(0), asserting(0) {}

ClauseCreator& ClauseCreator::start(Constraint_t::Type t) {
    literals.clear();
    type_ = t;
    swIndex = t != Constraint_t::typeStatic;
    sat = asserting = 0;
    return *this;
}

// p stays at position 0 as the literal to be asserted; add() then moves swIndex to the literal of
// the highest level. Adding literals of levels 3, 7 and 5 puts them at 1, 2 and 3 and leaves
// swIndex at 2.
ClauseCreator& ClauseCreator::startAsserting(Constraint_t::Type t, const Literal& p) {
    literals.clear();
    literals.push_back(p);
    type_ = t;
    swIndex = 1;
    sat = 0;
    asserting = 1;
    return *this;
}

ClauseCreator& ClauseCreator::add(const Literal& p) {
    const Solver& s = *solver;
    // A literal decided at level 0 is not stored: a true one satisfies the clause for good, a
    // false one adds nothing. The clause can therefore end up shorter than the number of calls,
    // even empty.
    if (s.value(p.var()) != value_free && s.level(p.var()) == 0) {
        if (s.isTrue(p)) sat = 1;
        return *this;
    }
    literals.push_back(p);
    const uint32 last = literals.size() - 1;
    if (asserting) {
        if (s.level(p.var()) > s.level(literals[swIndex].var())) swIndex = last;
    } else if (type_ != Constraint_t::typeStatic && literals.size() > 1) {
        // Keep a non-false literal at position 0 and the best remaining
        // candidate (non-false, or false at the highest level) at swIndex.
        uint32 l = s.isFalse(p) ? s.level(p.var()) : UINT32_MAX;
        // The displaced literal goes on to compete for swIndex with its own level. Adding a (false
        // at level 2), b (free) and c (false at level 5) gives b, a after the second call, and the
        // third moves swIndex from a to c.
        if (s.isFalse(literals[0]) && s.level(literals[0].var()) < l) {
            std::swap(literals[0], literals[last]);
            l = s.level(literals[last].var());
        }
        if (s.isFalse(literals[swIndex]) && s.level(literals[swIndex].var()) < l) swIndex = last;
    }
    return *this;
}

// Uses the per-sign seen marks, so no literal may be assigned at level 0
// (those are permanently marked); add() already filters them.
void ClauseCreator::simplify() {
    if (literals.empty()) return;
    Solver& s = *solver;
    swIndex = 0;
    assert(s.value(literals[0].var()) == value_free || s.level(literals[0].var()) != 0);
    s.markSeenLit(literals[0]);
    uint32 j = 1;
    for (uint32 i = 1; i != literals.size(); ++i) {
        const Literal p = literals[i];
        assert(s.value(p.var()) == value_free || s.level(p.var()) != 0);
        // A literal together with its complement makes the clause a tautology, which end() then
        // does not create. Repeated literals fail the next test and are dropped.
        if (s.seenLit(~p)) sat = 1;
        if (!s.seenLit(p)) {
            s.markSeenLit(p);
            literals[j] = p;
            if (watchLevel(s, p) > watchLevel(s, literals[swIndex])) swIndex = j;
            ++j;
        }
    }
    literals.resize(j);
    // Each literal marked above was also kept, so a pass over the kept ones reaches all the marks.
    // A mark left behind would disturb the next user of the seen flags.
    for (const Literal p : literals) s.clearSeen(p.var());
}

// Success does not imply a constraint: for a satisfied clause the result is true and *out is null.
bool ClauseCreator::end(Constraint** out) {
    if (sat) {
        if (out) *out = nullptr;
        return true;
    }
    return createClause(*solver, type_, literals, swIndex, out);
}

// *out is set only for clauses of more than three literals, the ones that get a Clause object.
// Shorter ones live in the watch lists, and a static clause goes to the preprocessor while one is
// set; both leave *out null.
bool ClauseCreator::createClause(Solver& s, Constraint_t::Type t, const LitVec& lits,
                                 uint32 swIndex, Constraint** out, uint32 glue) {
    if (out) *out = nullptr;
    if (lits.empty()) { // a conflict no analysis can resolve
        LitVec c;
        c.push_back(posLit(sentVar));
        s.setConflict(c);
        return false;
    }
    if (t == Constraint_t::typeStatic && s.strategies.satPrePro) {
        return s.strategies.satPrePro->addClause(lits);
    }
    if (t != Constraint_t::typeStatic) s.exportLearnt(lits);
    s.heuristic().newConstraint(s, lits.begin(), lits.size(), t);
    // For a learnt clause swIndex marks the best literal after position 0, so if that one is
    // false, the rest are too and lits[0] must be forced. The size test comes first because
    // swIndex can be 1 in a clause of one literal.
    const bool asserting = lits.size() == 1 || s.isFalse(lits[swIndex]);
    if (lits.size() > 3) {
        Constraint* c;
        if (t != Constraint_t::typeStatic) {
            Clause* cl = Clause::newLearntClause(s, lits, t, swIndex, glue);
            s.addLearnt(cl, lits.size(), t);
            c = cl;
        } else {
            c = Clause::newClause(s, lits);
            s.addConstraint(c);
        }
        if (out) *out = c;
        return !asserting || s.force(lits[0], Antecedent(c));
    }
    if (t != Constraint_t::typeStatic) s.stats.addLearnt(lits.size(), t);
    switch (lits.size()) {
    case 1:
        return s.addUnary(lits[0]);
    case 2:
        return s.addBinary(lits[0], lits[1], asserting);
    default:
        return s.addTernary(lits[0], lits[1], lits[2], asserting);
    }
}

// ---------------------------------------------------------------------------
// Clause
// ---------------------------------------------------------------------------

Clause* Clause::allocate(uint32 numLits, Constraint_t::Type t) {
    // Room for the literals, an end marker on each side and, for learnt clauses, two leading state
    // words. A learnt clause of 5 literals takes 2 + 5 + 2 = 9 words behind the object.
    const size_t numWords = 2 * (t != Constraint_t::typeStatic) + numLits + 2;
    return static_cast<Clause*>(::operator new(sizeof(Clause) + numWords * sizeof(uint32)));
}

// The low 30 bits of sizeType hold the number of active literals, the top two the type. With 6
// literals and end 4, l[4] holds the flagged complement of in[4], l[5] is in[5] and l[6] the end
// marker.
Clause::Clause(const LitVec& in, uint32 end, Constraint_t::Type t)
    : sizeType(end | (uint32(t) << 30)), cache(in[0]) {
    if (learnt()) {
        words()[0] = 0;
        setGlue(std::min(end, uint32(in.size())), false);
    }
    Literal* l = lits();
    l[-1] = endMarker();
    for (uint32 i = 0; i != in.size(); ++i) l[i] = in[i].unflagged();
    l[in.size()] = endMarker();
    if (end < in.size()) { // everything from end on is hidden behind the cut marker
        l[end] = ~l[end];
        l[end].flag();
    }
}

Clause* Clause::newClause(Solver& s, const LitVec& lits) {
    assert(lits.size() > 3);
    Clause* c = new (allocate(lits.size(), Constraint_t::typeStatic))
        Clause(lits, lits.size(), Constraint_t::typeStatic);
    c->initWatches(s);
    return c;
}

Clause* Clause::newLearntClause(Solver& s, const LitVec& lits, Constraint_t::Type t, uint32 swIndex,
                                uint32 glue) {
    assert(lits.size() > 3 && t != Constraint_t::typeStatic);
    Clause* c = new (allocate(lits.size(), t)) Clause(lits, lits.size(), t);
    // This word grows with each use as a reason. Starting it from the restart count keeps a new
    // clause from ranking far below old ones that had time to collect uses.
    c->words()[0] = static_cast<uint32>(s.stats.restarts + 1);
    c->setGlue(std::min(glue, lits.size()), false);
    // Contraction reorders the literals, so it has to come before the watches, which record
    // positions. Afterwards the highest false level is at position 1 and swIndex no longer
    // applies.
    if (s.isFalse(lits[swIndex]) && lits.size() >= s.strategies.compress) {
        c->contract(s);
        c->watchPair(s, 0, 1);
    } else {
        c->watchPair(s, 0, swIndex);
    }
    return c;
}

// Unlike contract(), this registers no undo watch for the cut, so nothing here brings back the
// literals from tail on.
Clause* Clause::newContractedClause(Solver& s, const LitVec& lits, uint32 swIndex, uint32 tail) {
    assert(tail > swIndex && tail <= lits.size());
    Clause* c = new (allocate(lits.size(), Constraint_t::typeConflict))
        Clause(lits, tail, Constraint_t::typeConflict);
    c->words()[0] = static_cast<uint32>(s.stats.restarts + 1);
    c->watchPair(s, 0, swIndex);
    return c;
}

// The memory comes from a plain operator new in allocate(), hence the explicit destructor call.
// Watches, undo registrations and antecedents pointing here must be gone first.
void Clause::destroy() {
    this->~Clause();
    ::operator delete(this);
}

// Watches active literals a and b; the lower position searches upwards first.
void Clause::watchPair(Solver& s, uint32 a, uint32 b) {
    Literal* l = lits();
    const uint32 pa = posOf(a), pb = posOf(b);
    l[a].flag();
    l[b].flag();
    // A watch sits in the list of the complement, which becomes true when the watched literal
    // becomes false. The data word is position * 2 plus the direction bit: positions 4 and 7 are
    // stored as 9 and 14.
    s.addClauseWatch(~l[a].unflagged(), this, pa * 2 + (pa < pb), l[b].unflagged());
    s.addClauseWatch(~l[b].unflagged(), this, pb * 2 + (pb < pa), l[a].unflagged());
}

// Random watches, or the two literals whose complements have the fewest watches.
void Clause::initWatches(Solver& s) {
    const uint32 n = size();
    const Literal* l = lits();
    uint32 a, b;
    if (s.strategies.randomWatches) {
        a = irand(n);
        do b = irand(n);
        while (b == a);
    } else {
        a = 0;
        b = n - 1;
        uint32 ca = s.numWatches(~l[a]), cb = s.numWatches(~l[b]);
        if (cb < ca) {
            std::swap(a, b);
            std::swap(ca, cb);
        }
        // Keeps ca <= cb as the two smallest counts so far and stops once cb is 0, as nothing can
        // beat that. Counts 5, 2, 9, 1 start with a = 3 and b = 0; index 1 then replaces b, giving
        // positions 3 and 1.
        for (uint32 i = 1; i < n - 1 && cb != 0; ++i) {
            const uint32 c = s.numWatches(~l[i]);
            if (c >= cb) continue;
            if (c < ca) {
                b = a;
                cb = ca;
                a = i;
                ca = c;
            } else {
                b = i;
                cb = c;
            }
        }
    }
    watchPair(s, a, b);
}

// Hides the literals false at levels below the asserting level; they come
// back through undoLevel when their level is undone.
void Clause::contract(Solver& s) {
    Literal* l = lits();
    uint32 n = size();
    // Position 0 is left out of the sort because it holds the asserted literal. Descending levels
    // put the literals to hide at the end, with the level that is undone first in front.
    std::stable_sort(l + 1, l + n,
                     [&s](Literal x, Literal y) { return s.level(x.var()) > s.level(y.var()); });
    while (n > 2 && s.level(l[n - 1].var()) == 0) --n; // false for good
    l[n] = endMarker();
    setSize(n);
    const uint32 dl = s.decisionLevel();
    const uint32 low = dl > 1 ? dl - 1 : 0;
    // The search starts at position 2 so that two active literals remain for the watches. At
    // decision level 5, levels 5, 5, 3, 2 from position 1 on give a cut at position 3, and the
    // clause waits for level 3 to be undone.
    Literal* cut =
        std::partition_point(l + 2, l + n, [&s, low](Literal x) { return s.level(x.var()) > low; });
    if (cut != l + n) {
        const Literal q = *cut;
        *cut = ~q;
        cut->flag();
        setSize(static_cast<uint32>(cut - l));
        s.addUndoWatch(s.level(q.var()), this);
    }
}

// Relies on the literals of the undone level being free already. With hidden levels 3, 3, 2,
// undoing level 3 brings back two literals and moves the cut, with a new registration, to the one
// of level 2.
void Clause::undoLevel(Solver& s) {
    Literal* l = lits();
    uint32 k = size();
    assert(contracted());
    l[k] = ~l[k].unflagged();
    while (l[k].rep() != endMarker().rep() && s.value(l[k].var()) == value_free) ++k;
    if (l[k].rep() != endMarker().rep()) {
        const Literal q = l[k];
        l[k] = ~q;
        l[k].flag();
        s.addUndoWatch(s.level(q.var()), this);
    }
    setSize(k);
}

// Turns a contracted clause into a whole one again.
void Clause::restoreCut(Solver& s, bool unregister) {
    Literal* l = lits();
    const uint32 k = size();
    const Literal h = ~l[k].unflagged();
    // If the variable is free, its level has been undone and the registration went with it.
    if (unregister && s.value(h.var()) != value_free) s.removeUndoWatch(s.level(h.var()), this);
    l[k] = h;
    setSize(totalLits());
}

uint32 Clause::totalLits() const {
    const Literal* l = lits();
    uint32 k = size();
    if (l[k].rep() != endMarker().rep()) {
        ++k;
        while (l[k].rep() != endMarker().rep()) ++k;
    }
    return k;
}

// Drops the hidden literals for good, which strengthens the clause: the active part must be known
// to hold by itself. An undo registration is not removed here.
void Clause::dropTail() {
    if (contracted()) lits()[size()] = endMarker();
}

// Reached only through the Constraint interface; the solver's loop calls
// propagateWatch directly and keeps the blocker it returns.
PropResult Clause::propagate(const Literal&, uint32& data, Solver& s) {
    Literal blocker;
    return propagateWatch(data, blocker, s);
}

void Clause::reason(const Literal& p, LitVec& out) {
    const Literal* l = lits();
    const uint32 n = size();
    for (uint32 i = 0; i != n; ++i) {
        if (l[i].unflagged() != p) out.push_back(~l[i].unflagged());
    }
    // The hidden literals belong to the reason as well; without them conflict analysis would
    // derive clauses that do not follow.
    if (contracted()) {
        out.push_back(l[n].unflagged()); // already the complement of the hidden literal
        for (uint32 k = n + 1; l[k].rep() != endMarker().rep(); ++k) out.push_back(~l[k]);
    }
    if (learnt()) ++words()[0];
}

// Returns true if the clause is no longer needed, being satisfied or replaced by an inline one,
// and the caller can dispose of it. False literals are removed for good, so this must run at
// decision level 0.
bool Clause::simplify(Solver& s, bool reinit) {
    ProofWriter* proof = s.proof();
    if (s.isTrue(cache)) {
        // This also restores a cut, so the proof deletes the whole clause and not just its active
        // part.
        removeWatches(s);
        if (proof) proof->deleteClause(lits(), size());
        return true;
    }
    if (contracted()) restoreCut(s, true);
    Literal* l = lits();
    const uint32 all = size();
    uint32 n = all;
    Literal watched[2];
    uint32 numWatched = 0;
    bool removed = false, isSat = false;
    for (uint32 i = 0; i < n;) {
        const Literal x = l[i];
        if (x.flagged()) watched[numWatched++] = x.unflagged();
        if (s.isTrue(x)) {
            isSat = true;
            // The scan of a satisfied clause goes on until both watched literals are found, since
            // both watches have to be removed below.
            if (numWatched == 2) break;
        } else if (s.isFalse(x)) {
            // Swapped behind the rest: until the end marker goes in,
            // l[0, all) still holds the clause for the proof.
            l[i] = l[--n];
            l[n] = x;
            removed = true;
            continue;
        }
        ++i;
    }
    if (proof && (removed || isSat)) {
        // The shortened clause is written before the old one is deleted, because it is derived
        // from it.
        if (!isSat) proof->addClause(l, n);
        proof->deleteClause(l, all);
    }
    if (!isSat) {
        l[n] = endMarker();
        setSize(n);
    }
    if (!removed && !isSat && !reinit) return false;
    // The watches hold positions, which the swaps above have changed, so both are removed and
    // chosen anew.
    for (uint32 i = 0; i != numWatched; ++i) s.removeWatch(~watched[i], this);
    for (uint32 i = 0; i != size(); ++i) l[i].unflag();
    if (isSat) return true;
    assert(n >= 2);
    if (n == 2) {
        s.addBinary(l[0], l[1], false);
        return true;
    }
    if (n == 3) {
        s.addTernary(l[0], l[1], l[2], false);
        return true;
    }
    if (reinit) {
        for (uint32 i = 1; i < n; ++i) std::swap(l[i], l[irand(i + 1)]);
    }
    // The old cached literal may have been removed, and a true cache is taken as proof that the
    // clause is satisfied.
    cache = l[0];
    initWatches(s);
    return false;
}

// The stored glue can only go down here; the used bit lasts until the next clearUsed().
void Clause::noteReasonUse(uint32 g) {
    if (learnt()) words()[1] = (words()[1] & ~glueMask) | std::min(g, glue()) | usedBit;
}

void Clause::copyLearntState(const Clause& o) {
    assert(learnt() && o.learnt());
    words()[0] = o.words()[0];
    // The glue is capped because this clause may be shorter than the one it takes the state from.
    words()[1] = (o.words()[1] & ~glueMask) | std::min(o.glue(), size());
}

bool Clause::clearUsed() {
    if (!learnt()) return false;
    uint32& w = words()[1];
    const bool used = (w & usedBit) != 0;
    // The idle count saturates at the largest value of its field, so it cannot spill into the
    // neighbouring bits. Three calls without a use count 1, 2, 3; a use in between sets it back to
    // 0.
    const uint32 idle = used ? 0u : std::min(idleReductions() + 1, idleMask >> idleShift);
    w = (w & ~(usedBit | idleMask)) | (idle << idleShift);
    return used;
}

// A locked clause is the antecedent of its cached literal; destroying it would leave the solver
// with a dangling reason. The test works only if cache holds the literal the clause forced.
bool Clause::locked(const Solver& s) const {
    return s.isTrue(cache) && s.reason(cache.var()) == Antecedent(const_cast<Clause*>(this));
}

void Clause::removeWatches(Solver& s) {
    Literal* l = lits();
    for (uint32 i = 0; i != size(); ++i) {
        if (l[i].flagged()) {
            l[i].unflag();
            s.removeWatch(~l[i], this);
        }
    }
    // The cut marker is flagged too, but lies at size(), outside the loop, so it is not mistaken
    // for a watch.
    if (contracted()) restoreCut(s, true);
}

// Looks at the active literals only and appends to freeLits without clearing it. When the result
// is true, freeLits may already hold some literals.
bool Clause::isSatisfied(const Solver& s, LitVec& freeLits) const {
    if (s.isTrue(cache)) return true;
    const Literal* l = lits();
    for (uint32 i = 0; i != size(); ++i) {
        const Literal x = l[i].unflagged();
        if (s.isTrue(x)) return true;
        if (s.value(x.var()) == value_free) freeLits.push_back(x);
    }
    return false;
}

void Clause::toLits(LitVec& out) const {
    const Literal* l = lits();
    for (uint32 i = 0; i != size(); ++i) out.push_back(l[i].unflagged());
    if (contracted()) {
        // The cut marker stores the complement, so it is turned back; the hidden literals after it
        // are stored as they are.
        out.push_back(~l[size()].unflagged());
        for (uint32 k = size() + 1; l[k].rep() != endMarker().rep(); ++k) out.push_back(l[k]);
    }
}

} // namespace Brelt
