// SatELite preprocessing of the static clauses: subsumption, strengthening
// and bounded variable elimination, with the removed clauses kept to extend
// each model. It runs once from endAddConstraints, when every clause is known
// and none is watched yet.

#include "satelite.h"

#include "clause.h"
#include "proof.h"
#include "solver.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <new>

namespace Brelt {

SatPreprocessor::~SatPreprocessor() {}

namespace {
// Results of the subsumption test besides a literal to strengthen with; the
// sentinel variable never occurs in a clause. noLit is also "no literal yet".
const Literal noLit = posLit(sentVar);
const Literal failLit = negLit(sentVar);

// Occurrence entry of clause id with the given sign.
inline uint32 occRef(uint32 id, bool negative) { return (id << 2) | (uint32(negative) << 1); }
inline uint32 refId(uint32 r) { return r >> 2; }
inline bool refNegative(uint32 r) { return (r & 2u) != 0; }
inline uint64 varBit(Var v) { return uint64(1) << ((v - 1) & 63); }

template <class ClauseT> bool contains(const ClauseT& c, Literal p) {
    return std::find(c.begin(), c.end(), p) != c.end();
}

typedef std::chrono::steady_clock Clock;
} // namespace

// ---------------------------------------------------------------------------
// Clauses and occurrence lists
// ---------------------------------------------------------------------------

SatElite::Clause* SatElite::Clause::newClause(const LitVec& lits) {
    void* mem = ::operator new(sizeof(Clause) + lits.size() * sizeof(Literal));
    Clause* c = new (mem) Clause();
    c->abstr[0] = c->abstr[1] = 0;
    c->header = lits.size();
    std::copy(lits.begin(), lits.end(), c->lits());
    return c;
}

void SatElite::Clause::destroy() { ::operator delete(this); }

void SatElite::OccurList::reset() {
    refs.freeMemory();
    watches.freeMemory();
    numPos = numNeg = 0;
    dirty = lazy = marks = 0;
}

// ---------------------------------------------------------------------------
// Construction and the interface
// ---------------------------------------------------------------------------

SatElite::SatElite(Solver* s)
    : maxTime(-1), maxIters(UINT32_MAX), maxOcc(UINT32_MAX), elimPure(true), occurs(nullptr),
      elimList(nullptr), elimHeap(LessOccCost(&occurs)), stamp(0), elimPos(0), elimClausePos(0),
      queuePos(0), factsPos(0), numFreed(0) {
    solver = s;
}

SatElite::~SatElite() {
    cleanUp();
    if (elimList) {
        for (ElimData& e : *elimList) {
            for (Clause** c = e.clauses; *c; ++c) (*c)->destroy();
            delete[] e.clauses;
        }
        delete elimList;
    }
}

uint32 SatElite::numVars() const { return solver->numVars(); }

// Clauses normally come from the clause creator and are free of duplicate
// literals, but the occurrence counting below relies on it, so duplicates
// are removed and tautologies dropped here.
bool SatElite::addClause(const LitVec& lits) {
    if (lits.empty()) return failEmpty();
    if (lits.size() == 1) return forceFact(lits[0]);
    resolvent.assign(lits.begin(), lits.end());
    std::sort(resolvent.begin(), resolvent.end());
    bool duplicates = false;
    for (uint32 i = 1; i != resolvent.size(); ++i) {
        if (resolvent[i] == resolvent[i - 1])
            duplicates = true;
        else if (resolvent[i].var() == resolvent[i - 1].var())
            return true;
    }
    if (!duplicates) {
        clauses.push_back(Clause::newClause(lits));
        return true;
    }
    resolvent.clear();
    for (const Literal p : lits) {
        if (std::find(resolvent.begin(), resolvent.end(), p) == resolvent.end()) {
            resolvent.push_back(p);
        }
    }
    if (resolvent.size() == 1) return forceFact(resolvent[0]);
    clauses.push_back(Clause::newClause(resolvent));
    return true;
}

void SatElite::clearModel() { symLits.clear(); }
bool SatElite::hasSymModel() const { return !symLits.empty(); }
void SatElite::setEnumerate(bool b) { elimPure = !b; }

void SatElite::proofDelete(const Clause& c) const {
    if (ProofWriter* proof = solver->proof()) proof->deleteClause(c.begin(), c.size());
}

bool SatElite::forceFact(Literal p) {
    return solver->force(p, Antecedent()) && solver->propagate();
}

// An empty clause: the conflict set gets the sentinel, as for an empty clause
// given to the clause creator, so the solver knows the problem is unsatisfiable.
bool SatElite::failEmpty() {
    LitVec c;
    c.push_back(posLit(sentVar));
    solver->setConflict(c);
    return false;
}

bool SatElite::mayBeInHeap(Var v) const { return !solver->eliminated(v) && !solver->frozen(v); }

// The cost of v fell or changed: restore its heap position, or insert it so
// that its elimination is tried again.
void SatElite::touchVar(Var v) {
    if (!mayBeInHeap(v)) return;
    if (elimHeap.is_in_queue(v))
        elimHeap.update(v);
    else
        elimHeap.push(v);
}

// Is r an entry of a live clause that still holds v with the entry's sign?
bool SatElite::isLiveRef(uint32 r, Var v) const {
    const Clause* c = clauses[refId(r)];
    return c && (!occurs[v].lazy || contains(*c, Literal(v, refNegative(r))));
}

void SatElite::dropStaleRefs(Var v) {
    OccurList& ol = occurs[v];
    uint32 j = 0;
    for (uint32 i = 0; i != ol.refs.size(); ++i) {
        if (isLiveRef(ol.refs[i], v)) ol.refs[j++] = ol.refs[i];
    }
    ol.refs.resize(j);
    ol.dirty = ol.lazy = 0;
}

// Counts p's occurrence in clause id and records it in the list of its variable.
SatElite::OccurList& SatElite::addOccurrence(uint32 id, Literal p) {
    OccurList& ol = occurs[p.var()];
    if (p.sign())
        ++ol.numNeg;
    else
        ++ol.numPos;
    ol.refs.push_back(occRef(id, p.sign()));
    return ol;
}

void SatElite::attach(uint32 id, bool initial) {
    Clause& c = *clauses[id];
    uint64 abstr = 0;
    for (const Literal p : c) {
        OccurList& ol = addOccurrence(id, p);
        ol.marks = 0;
        abstr |= varBit(p.var());
        if (mayBeInHeap(p.var())) {
            if (elimHeap.is_in_queue(p.var()))
                elimHeap.increase(p.var());
            else if (initial)
                elimHeap.push(p.var());
        }
    }
    c.setAbstraction(abstr);
    occurs[c[0].var()].watches.push_back(id);
    if (!c.queued()) {
        queue.push_back(id);
        c.setQueued(true);
    }
}

void SatElite::detach(uint32 id, bool destroy) {
    Clause& c = *clauses[id];
    for (const Literal p : c) {
        OccurList& ol = occurs[p.var()];
        if (p.sign())
            --ol.numNeg;
        else
            --ol.numPos;
        ol.dirty = 1;
        touchVar(p.var());
    }
    clauses[id] = nullptr;
    if (destroy) {
        ++numFreed;
        c.destroy();
    } else {
        c.setStoredId(id);
    }
}

// Applies the new top-level facts to the clauses: satisfied clauses go,
// false literals are removed.
bool SatElite::propagateFacts() {
    const LitVec& trail = solver->trail();
    while (factsPos < trail.size()) {
        const Literal p = trail[factsPos++];
        OccurList& ol = occurs[p.var()];
        for (uint32 i = 0; i != ol.refs.size(); ++i) {
            const uint32 r = ol.refs[i];
            const uint32 id = refId(r);
            if (!isLiveRef(r, p.var())) continue;
            if (refNegative(r) != p.sign()) {
                if (!strengthenClause(id, ~p)) return false;
            } else {
                proofDelete(*clauses[id]);
                detach(id, true);
            }
        }
        ol.reset();
    }
    return true;
}

// Removes p from clause id. The occurrence data of var(p) is left to the
// caller. A clause that shrinks to one literal becomes a fact.
bool SatElite::strengthenClause(uint32 id, Literal p) {
    Clause& c = *clauses[id];
    if (c[0] == p) occurs[c[1].var()].watches.push_back(id);
    uint32 j = 0;
    uint64 abstr = 0;
    for (uint32 i = 0; i != c.size(); ++i) {
        if (c[i] != p) {
            abstr |= varBit(c[i].var());
            c[j++] = c[i];
        }
    }
    if (ProofWriter* proof = solver->proof()) { // with p at the end, c[0, j] is the old clause
        c[j] = p;
        proof->addClause(c.begin(), j);
        proof->deleteClause(c.begin(), j + 1);
    }
    c.setSize(j);
    c.setAbstraction(abstr);
    if (j >= 2) {
        if (!c.queued()) {
            queue.push_back(id);
            c.setQueued(true);
        }
        return true;
    }
    const Literal u = c[0];
    detach(id, true);
    return forceFact(u);
}

// ---------------------------------------------------------------------------
// Subsumption
// ---------------------------------------------------------------------------

// Does c subsume other (result noLit), or does c subsume other with one
// literal r of c negated in other (result r: other may drop ~r)? Otherwise
// failLit. A given res names the one literal allowed to occur negated.
Literal SatElite::subsumes(const Clause& c, const Clause& other, Literal res) {
    if (other.size() < c.size() || (c.abstraction() & ~other.abstraction()) != 0) return failLit;
    if (c.size() > 9 && other.size() > 9) {
        for (const Literal p : other) mark(p);
        for (const Literal t : c) {
            if (marked(t)) continue;
            if (marked(~t) && (res == noLit || res == t)) {
                res = t;
                continue;
            }
            res = failLit;
            break;
        }
        for (const Literal p : other) unmark(p.var());
        return res;
    }
    for (const Literal t : c) {
        const Literal* it = other.begin();
        while (it != other.end() && it->var() != t.var()) ++it;
        if (it == other.end()) return failLit;
        if (*it != t) {
            if (res != noLit && res != t) return failLit;
            res = t;
        }
    }
    return res;
}

// Takes the queued clauses one by one and removes or strengthens every clause
// they subsume or strengthen. The candidates all contain the variable of the
// queued clause's rarest literal.
bool SatElite::backwardSubsume() {
    while (propagateFacts()) {
        // Clauses left in the queue stay as they are: subsumption is optional.
        if (solver->stopRequested()) return true;
        while (queuePos != queue.size() && !clauses[queue[queuePos]]) ++queuePos;
        if (queuePos == queue.size()) {
            queue.clear();
            queuePos = 0;
            return true;
        }
        const uint32 cid = queue[queuePos++];
        Clause& c = *clauses[cid];
        c.setQueued(false);
        Literal b = c[0];
        uint32 best = occurs[b.var()].numOcc();
        for (uint32 i = 1; i != c.size(); ++i) {
            if (occurs[c[i].var()].numOcc() < best) {
                b = c[i];
                best = occurs[b.var()].numOcc();
            }
        }
        OccurList& bl = occurs[b.var()];
        VarVec& refs = bl.refs;
        const bool filtered = stampCandidates(c, b.var());
        uint32 j = 0;
        for (uint32 i = 0; i != refs.size(); ++i) {
            const uint32 r = refs[i];
            const uint32 oid = refId(r);
            if (filtered && idStamps[oid] != stamp) {
                refs[j++] = r;
                continue;
            }
            if (!isLiveRef(r, b.var())) continue;
            if (oid == cid) {
                refs[j++] = r;
                continue;
            }
            const Literal res = refNegative(r) != b.sign() ? b : noLit;
            const Literal o = subsumes(c, *clauses[oid], res);
            if (o == noLit) {
                proofDelete(*clauses[oid]);
                detach(oid, true);
                continue;
            }
            if (o == failLit) {
                refs[j++] = r;
                continue;
            }
            // other holds ~o and loses it.
            OccurList& ol = occurs[o.var()];
            if ((~o).sign())
                --ol.numNeg;
            else
                --ol.numPos;
            // Searching the entry in the occurrences of o would make a
            // variable strengthened away from many clauses quadratic; the
            // entry is dropped when the list is next compacted instead.
            bool keep = true;
            if (o.var() == b.var()) {
                bl.dirty = 1;
                keep = false;
            } else {
                ol.dirty = ol.lazy = 1;
                clauses[oid]->setKeepId(true);
            }
            touchVar(o.var());
            if (!strengthenClause(oid, ~o)) {
                while (i != refs.size()) refs[j++] = refs[i++];
                refs.resize(j);
                return false;
            }
            if (keep && clauses[oid]) refs[j++] = r;
        }
        refs.resize(j);
        if (!filtered) bl.dirty = bl.lazy = 0;
    }
    return false;
}

// Every clause that c subsumes or strengthens holds all of c's variables.
// When the occurrences of c's rarest variable are many, the clause ids that
// also hold c's second-rarest variable get the current stamp, so that
// backwardSubsume compares c only with those: a stamp per id costs less than
// a look at the clause. Stale entries of the second list pass harmlessly
// (the liveness test still follows); skipped entries of the rarest list are
// kept, and that list stays as dirty as it was. True if the filter is set.
bool SatElite::stampCandidates(const Clause& c, Var rarest) {
    const uint32 minOcc = 32;
    if (occurs[rarest].refs.size() < minOcc) return false;
    Var second = 0;
    uint32 secondOcc = UINT32_MAX;
    for (const Literal p : c) {
        const uint32 n = occurs[p.var()].numOcc();
        if (p.var() != rarest && n < secondOcc) {
            second = p.var();
            secondOcc = n;
        }
    }
    if (second == 0) return false;
    if (idStamps.size() < clauses.size()) idStamps.resize(clauses.size(), 0);
    if (++stamp == 0) {
        std::fill(idStamps.begin(), idStamps.end(), 0);
        stamp = 1;
    }
    for (const uint32 r : occurs[second].refs) idStamps[refId(r)] = stamp;
    return true;
}

// ---------------------------------------------------------------------------
// Variable elimination
// ---------------------------------------------------------------------------

// The number of literals of c other than v's that the resolvent of the
// marked clause and c on v adds to the marked ones, or UINT32_MAX if the
// resolvent is a tautology (some such literal occurs negated among them).
uint32 SatElite::addedLiterals(const Clause& c, Var v) const {
    uint32 n = 0;
    for (const Literal q : c) {
        if (q.var() == v || marked(q)) continue;
        if (marked(~q)) return UINT32_MAX;
        ++n;
    }
    return n;
}

// Looks for an AND gate x <-> a1 & ... & ak that defines x = v (or x = ~v,
// with the two lists swapped): a clause (x ~a1 ... ~ak) among xs, the
// clauses holding x, and the binaries (~x ai) among nxs, the clauses
// holding ~x; k = 1 is an equivalence. If one is found, the gate clauses
// move to the front of their lists and the result is their number on each
// side; otherwise {0, 0}.
std::pair<uint32, uint32> SatElite::findGate(ClauseList& xs, ClauseList& nxs, Literal x) {
    const auto other = [x](const Clause& c) { return c[c[0] == ~x]; }; // of a binary
    for (const Clause* c : nxs) {
        if (c->size() == 2) mark(other(*c));
    }
    uint32 g = 0;
    while (g != xs.size() && !std::all_of(xs[g]->begin(), xs[g]->end(),
                                          [&](Literal q) { return q == x || marked(~q); })) {
        ++g;
    }
    for (const Clause* c : nxs) {
        if (c->size() == 2) unmark(other(*c).var());
    }
    if (g == xs.size()) return {0, 0};
    std::swap(xs[0], xs[g]);
    for (const Literal q : *xs[0]) {
        if (q != x) mark(~q);
    }
    uint32 k = 0;
    for (uint32 i = 0; i != nxs.size(); ++i) {
        if (nxs[i]->size() != 2) continue;
        const Literal a = other(*nxs[i]);
        if (!marked(a)) continue;
        unmark(a.var()); // a duplicate binary is no gate clause
        std::swap(nxs[k++], nxs[i]);
    }
    return {1, k};
}

// Collects in resolvents the pairs of posClauses and negClauses whose
// resolvent on v is no tautology, skipping the pairs of two gate clauses
// and of two other clauses when gate names gate clauses at the front of
// both lists. False, with resolvents incomplete, if there are more than
// limit pairs or a resolvent is longer than maxLength.
bool SatElite::collectResolvents(Var v, std::pair<uint32, uint32> gate, uint32 limit,
                                 uint32 maxLength) {
    const bool gated = gate.first != 0;
    resolvents.clear();
    bool ok = true;
    for (uint32 pi = 0; ok && pi != posClauses.size(); ++pi) {
        Clause* pc = posClauses[pi];
        for (const Literal p : *pc) mark(p);
        for (uint32 ni = 0; ni != negClauses.size(); ++ni) {
            Clause* nc = negClauses[ni];
            if (gated && (pi < gate.first) == (ni < gate.second)) continue;
            const uint32 added = addedLiterals(*nc, v);
            if (added == UINT32_MAX) continue;
            ok = resolvents.size() / 2 < limit && pc->size() - 1 + added <= maxLength;
            if (!ok) break;
            resolvents.push_back(pc);
            resolvents.push_back(nc);
        }
        for (const Literal p : *pc) unmark(p.var());
    }
    return ok;
}

// Replaces the clauses of v by their non-tautological resolvents, unless
// there would be more of those than clauses of v. Failing that, a round's
// bound allows that many more resolvents, and an AND gate or equivalence
// that defines v (with gates on) needs only the resolvents of a gate clause
// with a clause outside the gate: those of two gate clauses are
// tautologies, those of two other clauses follow from the rest. These
// extra eliminations make no resolvent longer than maxGrownResolvent, so
// neither option loses an elimination of the plain rule. False only on a
// conflict.
bool SatElite::eliminateVar(Var v, uint32 bound) {
    if (solver->value(v) != value_free) return true;
    OccurList& ol = occurs[v];
    const uint32 numPos = ol.numPos, numNeg = ol.numNeg;
    if (numPos + numNeg == 0) return true;
    if (!elimPure && (numPos == 0 || numNeg == 0)) return true;
    if (numPos > maxOcc && numNeg > maxOcc) return true;
    posClauses.clear();
    negClauses.clear();
    uint32 j = 0;
    for (uint32 i = 0; i != ol.refs.size(); ++i) {
        const uint32 r = ol.refs[i];
        if (!isLiveRef(r, v)) continue;
        ol.refs[j++] = r;
        (refNegative(r) ? negClauses : posClauses).push_back(clauses[refId(r)]);
    }
    ol.refs.resize(j);
    ol.dirty = ol.lazy = 0;
    const uint32 numClauses = numPos + numNeg;
    const std::pair<uint32, uint32> plain(0, 0);
    bool ok = collectResolvents(v, plain, numClauses, UINT32_MAX);
    if (!ok && solver->strategies.elimGates) {
        std::pair<uint32, uint32> gate = findGate(posClauses, negClauses, posLit(v));
        if (gate.first == 0) {
            const std::pair<uint32, uint32> g = findGate(negClauses, posClauses, negLit(v));
            gate = {g.second, g.first};
        }
        ok = gate.first != 0 && collectResolvents(v, gate, numClauses + bound, maxGrownResolvent);
    }
    if (!ok && bound != 0) ok = collectResolvents(v, plain, numClauses + bound, maxGrownResolvent);
    if (!ok) return true;
    solver->eliminate(v, true);
    Clause** removed = new Clause*[ol.refs.size() + 1];
    uint32 k = 0;
    for (const uint32 r : ol.refs) {
        removed[k++] = clauses[refId(r)];
        detach(refId(r), false);
    }
    removed[k] = nullptr;
    elimList->push_back(ElimData{removed, v});
    ol.reset();
    for (uint32 i = 0; i != resolvents.size(); i += 2) {
        if (!addResolvent(*resolvents[i], *resolvents[i + 1], v)) return false;
    }
    for (uint32 i = 0; i != k; ++i) proofDelete(*removed[i]); // after their resolvents
    return maxIters != UINT32_MAX || backwardSubsume();
}

bool SatElite::addResolvent(const Clause& c1, const Clause& c2, Var v) {
    resolvent.clear();
    bool sat = false;
    for (const Literal p : c1) {
        if (p.var() == v || solver->isFalse(p)) continue;
        if (solver->isTrue(p)) {
            sat = true;
            break;
        }
        mark(p);
        resolvent.push_back(p);
    }
    for (uint32 i = 0; !sat && i != c2.size(); ++i) {
        const Literal p = c2[i];
        if (p.var() == v || solver->isFalse(p) || marked(p)) continue;
        if (solver->isTrue(p)) {
            sat = true;
            break;
        }
        mark(p);
        resolvent.push_back(p);
    }
    if (!sat && !subsumed(resolvent)) {
        if (ProofWriter* proof = solver->proof()) proof->addClause(resolvent);
        if (resolvent.empty()) return failEmpty();
        if (resolvent.size() == 1) {
            unmark(resolvent[0].var());
            return forceFact(resolvent[0]) && propagateFacts();
        }
        const uint32 id = freeClauseId();
        clauses[id] = Clause::newClause(resolvent);
        attach(id, false);
        return true;
    }
    for (const Literal p : resolvent) unmark(p.var());
    return true;
}

// r is marked literal by literal. True if an existing clause subsumes r;
// otherwise r may have lost literals by self-subsuming resolution with
// existing clauses. Only a clause whose variables all occur in r can do
// either, so one watched variable per clause finds every candidate. A clause
// found through a literal of r that does neither moves its watch to a
// literal not in r, so that later resolvents over the same literals do not
// walk it again.
bool SatElite::subsumed(LitVec& r) {
    uint32 pending = 0; // unmarked literals still in r
    for (uint32 i = 0; i < r.size();) {
        const Literal a = r[i];
        if (!marked(a)) {
            r[i] = r.back();
            r.pop_back();
            --pending;
            continue;
        }
        VarVec& ws = occurs[a.var()].watches;
        bool dropped = false;
        uint32 j = 0;
        const uint32 n = ws.size();
        for (uint32 k = 0; k != n; ++k) {
            const uint32 id = ws[k];
            if (!clauses[id] || (*clauses[id])[0].var() != a.var()) continue; // left the list
            Clause& c = *clauses[id];
            uint32 m = 1;
            while (m != c.size() && marked(c[m])) ++m;
            if (c[0] == a) {
                if (m == c.size()) {
                    while (k != n) ws[j++] = ws[k++];
                    ws.resize(j);
                    return true;
                }
                std::swap(c[0], c[m]);
                occurs[c[0].var()].watches.push_back(id);
                const Literal w = c[0];
                if (marked(~w)) {
                    uint32 t = m + 1;
                    while (t != c.size() && marked(c[t])) ++t;
                    if (t == c.size()) {
                        unmark(w.var());
                        ++pending;
                    }
                }
            } else if (m == c.size()) {
                unmark(a.var());
                while (k != n) ws[j++] = ws[k++];
                r[i] = r.back();
                r.pop_back();
                dropped = true;
                break;
            } else {
                // c holds ~a and a literal not in r, so it can neither
                // subsume nor strengthen r; watched there, it stays out of
                // the way of the next resolvents over a.
                std::swap(c[0], c[m]);
                occurs[c[0].var()].watches.push_back(id);
            }
        }
        ws.resize(j);
        if (!dropped) ++i;
    }
    for (uint32 i = 0; pending != 0 && i < r.size();) {
        if (!marked(r[i])) {
            r[i] = r.back();
            r.pop_back();
            --pending;
        } else {
            ++i;
        }
    }
    return false;
}

// Can the id of removed clause c be given to a new clause? Its stale
// occurrence entries must go first; that is done only when at least half of
// the entries of each list to compact are droppable, so that compaction
// costs at most twice the entries it removes.
bool SatElite::reusable(const Clause& c) const {
    if (c.keepId()) return false;
    for (const Literal p : c) {
        const OccurList& ol = occurs[p.var()];
        assert(ol.refs.size() >= ol.numOcc());
        if (ol.dirty && 2 * (ol.refs.size() - ol.numOcc()) < ol.refs.size()) return false;
    }
    return true;
}

// Ids of clauses removed by elimination are reused, each at most once, in
// elimination order. Once more than 1000 clauses, and more than half of the
// clause table, were destroyed, the occurrence data is rebuilt over a
// compacted clause table instead.
uint32 SatElite::freeClauseId() {
    while (elimPos != elimList->size()) {
        ElimData& e = (*elimList)[elimPos];
        Clause* c = e.clauses[elimClausePos];
        assert(c != nullptr); // an eliminated variable had clauses
        if (e.clauses[++elimClausePos] == nullptr) {
            ++elimPos;
            elimClausePos = 0;
        }
        if (!reusable(*c)) continue;
        for (const Literal p : *c) {
            if (occurs[p.var()].dirty) dropStaleRefs(p.var());
        }
        return c->storedId();
    }
    if (numFreed > 1000 && numFreed > clauses.size() / 2) {
        delete[] occurs;
        occurs = new OccurList[numVars() + 1];
        queue.clear();
        queuePos = 0;
        uint32 j = 0;
        for (uint32 i = 0; i != clauses.size(); ++i) {
            if (clauses[i]) clauses[j++] = clauses[i];
        }
        clauses.resize(j);
        for (uint32 id = 0; id != clauses.size(); ++id) {
            Clause& c = *clauses[id];
            for (const Literal p : c) addOccurrence(id, p);
            occurs[c[0].var()].watches.push_back(id);
            c.setKeepId(false);
            if (c.queued()) queue.push_back(id);
        }
        numFreed = 0;
    }
    clauses.push_back(nullptr);
    return clauses.size() - 1;
}

// ---------------------------------------------------------------------------
// The main loop
// ---------------------------------------------------------------------------

bool SatElite::preprocess() {
    if (progress) progress(progStart, 0);
    State end = progDone;
    const bool ok = run(end);
    cleanUp();
    if (progress) progress(end, 0);
    return ok;
}

bool SatElite::run(State& end) {
    if (!solver->propagate()) return false;
    occurs = new OccurList[numVars() + 1];
    if (!elimList) {
        elimList = new ElimList();
        elimList->reserve(std::min(numVars() / 3, 100u));
    }
    // Ids stored by an earlier call belong to that call's clause table.
    elimPos = elimList->size();
    elimClausePos = 0;
    numFreed = 0;
    queuePos = 0;
    factsPos = solver->trail().size();

    ClauseList stored;
    stored.swap(clauses);
    for (uint32 i = 0; i != stored.size(); ++i) {
        Clause* c = stored[i];
        if (solver->stopRequested()) {
            clauses.push_back(c); // handed back to the solver as it is
            continue;
        }
        bool sat = false;
        uint32 j = 0;
        for (uint32 k = 0; k != c->size() && !sat; ++k) {
            const Literal p = (*c)[k];
            sat = solver->isTrue(p);
            if (!solver->isFalse(p)) {
                std::swap((*c)[j++], (*c)[k]); // the false ones move behind, for the proof
            }
        }
        if (ProofWriter* proof = solver->proof(); proof && (sat || j != c->size())) {
            if (!sat) proof->addClause(c->begin(), j);
            proof->deleteClause(c->begin(), c->size());
        }
        if (sat) {
            c->destroy();
            continue;
        }
        c->setSize(j);
        if (j >= 2) {
            clauses.push_back(c);
            attach(clauses.size() - 1, true);
            continue;
        }
        const Literal u = (*c)[0];
        c->destroy();
        const bool ok = j == 1 ? forceFact(u) && propagateFacts() : failEmpty();
        if (!ok) {
            while (++i != stored.size()) stored[i]->destroy();
            return false;
        }
    }
    if (!solver->simplify()) return false;

    const bool timed = maxTime >= 0;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(timed ? maxTime : 0);
    const uint32 maxBound = solver->strategies.elimGrow;
    uint32 iteration = 0, eliminations = 0, bound = 0;
    for (;;) {
        while (!queue.empty() || !elimHeap.empty()) {
            ++iteration;
            if (progress) progress(progIter, iteration);
            if (!backwardSubsume()) return false;
            if (solver->stopRequested()) {
                end = progStopped;
                break;
            }
            while (!elimHeap.empty()) {
                const Var v = elimHeap.top();
                elimHeap.pop();
                if (!eliminateVar(v, bound)) return false;
                if ((timed && ++eliminations % 1000 == 0 && Clock::now() > deadline) ||
                    solver->stopRequested()) {
                    elimHeap.clear();
                    end = progStopped;
                }
            }
            if (progress) progress(progIterDone, iteration);
            if (!queue.empty() && (iteration == maxIters || (timed && Clock::now() > deadline))) {
                end = progStopped;
                if (!backwardSubsume()) return false;
                break;
            }
        }
        // The fixpoint of this bound is reached. The next round allows
        // twice as many extra clauses per elimination (1 after 0), up to
        // maxBound, and tries every variable again: a variable kept under
        // the smaller bound is not touched by the clauses that stay.
        if (end != progDone || bound >= maxBound || iteration >= maxIters ||
            (timed && Clock::now() > deadline) || solver->stopRequested()) {
            break;
        }
        bound = std::min(bound == 0 ? 1 : 2 * bound, maxBound);
        for (Var v = 1; v <= numVars(); ++v) touchVar(v);
    }

    if (!solver->simplify()) return false;
    ClauseCreator creator(solver);
    for (Clause* c : clauses) {
        if (!c) continue;
        creator.start(Constraint_t::typeStatic);
        for (const Literal p : *c) creator.add(p);
        ProofWriter* proof = solver->proof();
        if (proof && (creator.satisfied() || creator.lits().size() != c->size())) {
            if (!creator.satisfied()) proof->addClause(creator.lits());
            proofDelete(*c);
        }
        if (!creator.satisfied()) {
            ClauseCreator::createClause(*solver, Constraint_t::typeStatic, creator.lits(),
                                        creator.secondWatch());
        }
        c->destroy();
    }
    clauses.clear();
    return true;
}

void SatElite::cleanUp() {
    delete[] occurs;
    occurs = nullptr;
    for (Clause* c : clauses) {
        if (c) c->destroy();
    }
    clauses.freeMemory();
    posClauses.freeMemory();
    negClauses.freeMemory();
    resolvents.freeMemory();
    resolvent.freeMemory();
    queue.freeMemory();
    idStamps.freeMemory();
    stamp = 0;
    elimHeap.clear();
    numFreed = queuePos = factsPos = 0;
}

// ---------------------------------------------------------------------------
// Model extension
// ---------------------------------------------------------------------------

void SatElite::extendModel(Assignment& a) {
    if (!elimList) return;
    for (const ElimData& e : *elimList) a.clearValue(e.var);
    if (!symLits.empty()) {
        symLits.back() = ~symLits.back();
        for (const Literal p : symLits) a.words[p.var()] = AssignWord::make(0, trueValue(p));
    }
    for (uint32 i = elimList->size(); i-- != 0;) {
        const ElimData& e = (*elimList)[i];
        if (a.value(e.var) != value_free) continue;
        ValueRep val = value_free;
        for (Clause** c = e.clauses; *c && val == value_free; ++c) {
            Literal own;
            bool forcing = true;
            for (const Literal p : **c) {
                if (p.var() == e.var)
                    own = p;
                else if (a.value(p.var()) != falseValue(p)) {
                    forcing = false;
                    break;
                }
            }
            if (forcing) val = trueValue(own);
        }
        if (val == value_free) {
            val = value_true;
            symLits.push_back(posLit(e.var));
        }
        a.words[e.var] = AssignWord::make(0, val);
    }
    while (!symLits.empty() && symLits.back().sign()) symLits.pop_back();
}

} // namespace Brelt
