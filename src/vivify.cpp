// Vivification of learnt clauses.
//
// A learnt clause often holds more literals than it needs: some follow from
// the others by unit propagation over the rest of the formula. Vivification
// takes a clause at level 0, assigns the complements of its literals one by
// one and propagates after each. A conflict shows that the literals assigned
// so far already form a clause the formula implies; a literal that
// propagation made true closes such a clause together with them; one that
// it made false is implied false by them and goes. Of the assigned
// literals only those the conflict (or the true literal) depends on stay,
// found by walking its implication graph back to the probe's decisions, as
// conflict analysis does, but without stopping early. The shorter clause
// subsumes the original and replaces it: the formula implies it, so the
// formula stays equivalent. The clause stays watched while it is probed,
// since what it propagates is part of the formula too; detaching it would
// cost two watch-list searches for every clause tried, most of which stay as
// they are.
//
// The candidates are the learnt clauses of the second tier (middle glue,
// kept while they serve as reasons; without the glue reduction, every
// learnt clause of more than three literals): the first tier is kept for good anyway
// and the third is soon deleted, so the second is where a shorter clause
// pays longest. Clauses tried once are not tried again, and the most active
// go first. Only plain learnt clauses are candidates; loop nogoods, PB and
// program constraints take part in the propagation only. Vivification runs
// at a restart, once an interval of conflicts has passed, because its
// probes need level 0 and the search's assignment would be lost anyway. It
// stops when it used its share of the propagations the search made since
// the previous round: each probe is a small search of its own.

#include "clause.h"
#include "proof.h"
#include "solver.h"

#include <algorithm>

namespace Brelt {

namespace {
// What vivifyClause found.
enum VivifyResult { vivify_kept, vivify_shortened, vivify_redundant };
} // namespace

bool Solver::vivifyCandidate(const LearntConstraint& c) const {
    const Clause* cl = dynamic_cast<const Clause*>(&c);
    if (!cl || cl->type() != Constraint_t::typeConflict || cl->vivified()) return false;
    const uint32 g = cl->glue();
    return strategies.reduceFirst == 0 || (g > strategies.glueCore && g <= strategies.glueMid);
}

bool Solver::vivifyLearnts() {
    assert(decisionLevel() == 0 && vivifyDue());
    stats.nextVivify = stats.conflicts + strategies.vivifyInterval;
    const uint64 budget = (stats.propagations - stats.vivifyMark) * strategies.vivifyEffort / 1000;
    if (!simplify()) return false; // afterwards no clause holds a literal of level 0
    vivifyOrder.clear();
    for (uint32 i = 0; i != learnts.size(); ++i) {
        if (vivifyCandidate(getLearnt(i))) vivifyOrder.push_back(i);
    }
    std::stable_sort(vivifyOrder.begin(), vivifyOrder.end(), [this](uint32 a, uint32 b) {
        return getLearnt(a).activity() > getLearnt(b).activity();
    });
    // The probes' assignments are no search state: their phases are not saved.
    const int saveProgress = strategies.saveProgress;
    strategies.saveProgress = 0;
    const uint64 stop = stats.propagations + budget;
    bool ok = true;
    for (uint32 k = 0;
         k != vivifyOrder.size() && ok && stats.propagations < stop && !stopRequested(); ++k) {
        Clause& c = static_cast<Clause&>(getLearnt(vivifyOrder[k]));
        if (c.locked(*this)) continue; // the reason of a literal of level 0
        ++stats.vivified;
        const uint32 r = vivifyClause(c);
        if (r == vivify_kept) {
            c.markVivified();
            continue;
        }
        ++stats.vivifyShortened;
        if (r == vivify_shortened) ok = addVivified(c);
        learnts[vivifyOrder[k]] = nullptr;
        proofDelete(c);
        c.removeWatches(*this);
        c.destroy();
    }
    strategies.saveProgress = saveProgress;
    uint32 j = 0;
    for (uint32 i = 0; i != learnts.size(); ++i) {
        if (learnts[i]) learnts[j++] = learnts[i];
    }
    learnts.resize(j);
    stats.vivifyMark = stats.propagations;
    assert(!ok || checkInvariants());
    return ok;
}

// Probes the literals of c in order. On vivify_shortened, vivifyLits holds
// the shorter clause.
uint32 Solver::vivifyClause(const Clause& c) {
    vivifyLits.clear();
    c.toLits(vivifyLits);
    const uint32 n = vivifyLits.size();
    uint32 j = 0; // vivifyLits[0, j): the literals whose complements are assigned
    Literal implied;
    bool found = false;
    for (uint32 i = 0; i != n && !found; ++i) {
        const Literal p = vivifyLits[i];
        if (isTrue(p)) {
            if (level(p.var()) == 0) {
                undoUntil(0);
                return vivify_redundant;
            }
            implied = p;
            found = true;
        } else if (!isFalse(p)) {
            vivifyLits[j++] = p;
            assume(~p);
            --stats.choices;
            found = !propagateUntil(post.look);
        }
    }
    if (found) j = vivifyAnalyze(implied);
    undoUntil(0);
    vivifyLits.resize(j);
    return j < n ? vivify_shortened : vivify_kept;
}

// The probe made p true, or ended in the conflict in conflict_ if p is the
// sentinel literal: puts into vivifyLits the clause literals whose decided
// complements it depends on, followed by p, and returns their number. Like
// conflict analysis, but it walks back to the decisions instead of stopping
// at a unique implication point. Level-0 variables are seen for good and
// are left out.
uint32 Solver::vivifyAnalyze(Literal p) {
    const bool implied = p.var() != sentVar;
    if (implied) {
        conflict_.clear();
        appendReason(reason(p.var()), p, conflict_);
    }
    uint32 n = 0;
    for (uint32 i = assign.trail.size();;) {
        for (const Literal q : conflict_) {
            if (level(q.var()) != 0) markSeen(q.var());
        }
        conflict_.clear();
        Literal x;
        do {
            if (i == levelStart(1)) {
                if (implied) vivifyLits[n++] = p;
                return n;
            }
            x = assign.trail[--i];
        } while (!seen(x.var()));
        clearSeen(x.var());
        const Antecedent& a = reason(x.var());
        if (a.isNull()) {
            vivifyLits[n++] = ~x; // a probe decision
        } else {
            appendReason(a, x, conflict_);
        }
    }
}

// Adds the clause in vivifyLits, whose literals are all free at level 0,
// as a learnt clause that takes over the activity, glue and use marks of
// the clause it is to replace: shorter, it is worth at least as much.
bool Solver::addVivified(const Clause& old) {
    const LitVec& l = vivifyLits;
    if (proof_) proof_->addClause(l);
    switch (l.size()) {
    case 0:
        return ClauseCreator::createClause(*this, Constraint_t::typeConflict, l);
    case 1:
        return addUnary(l[0]) && propagate();
    case 2:
        return addBinary(l[0], l[1], false);
    case 3:
        return addTernary(l[0], l[1], l[2], false);
    default:
        break;
    }
    Clause* c = Clause::newLearntClause(*this, l, Constraint_t::typeConflict, 1);
    c->copyLearntState(old);
    c->markVivified();
    learnts.push_back(c);
    return true;
}

} // namespace Brelt
