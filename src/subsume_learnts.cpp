// Eager subsumption of recent learnt clauses by each new one.
//
// Consecutive conflicts often learn clauses that contain one another: the
// newer clause, derived from nearly the same trail, is then a subset of
// one learnt a few conflicts before. The superset adds nothing but watch
// visits and memory, so before a new clause is added, the few most recent
// learnt clauses are checked against it and those it subsumes go, unless
// they are the reason of a current assignment. Only recent clauses are
// worth the check: older ones rarely share so many literals with the new
// one, and checking them all would cost a pass over the database per
// conflict.

#include "clause.h"
#include "solver.h"

#include <algorithm>

namespace Brelt {

namespace {
// Whether every literal of the clause of size need that the seen marks
// hold occurs in c. Level-0 literals are marked for good and are skipped;
// the marked clause holds none.
bool coversMarked(const Solver& s, const Clause& c, uint32 need) {
    if (c.contracted() || c.size() < need) return false;
    uint32 hits = 0;
    for (uint32 i = 0; i != c.size() && hits != need; ++i) {
        const Literal x = c[i];
        const bool top = s.value(x.var()) != value_free && s.level(x.var()) == 0;
        if (!top && s.seenLit(x)) ++hits;
    }
    return hits == need;
}
} // namespace

void Solver::subsumeRecentLearnts(const LitVec& lits) {
    const uint32 n = learnts.size();
    const uint32 first = n - std::min(n, strategies.subsumeRecent);
    for (const Literal p : lits) markSeenLit(p);
    uint32 j = first;
    for (uint32 i = first; i != n; ++i) {
        LearntConstraint& c = getLearnt(i);
        if (c.type() == Constraint_t::typeConflict &&
            coversMarked(*this, static_cast<const Clause&>(c), lits.size()) && !c.locked(*this)) {
            proofDelete(c);
            c.removeWatches(*this);
            c.destroy();
            ++stats.subsumed;
        } else {
            learnts[j++] = &c;
        }
    }
    learnts.resize(j);
    for (const Literal p : lits) clearSeen(p.var());
}

} // namespace Brelt
