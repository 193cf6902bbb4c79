// The brute-force judges of propagation: what a condition implies under the
// solver's assignment, whether a conflict is real, random walks that check
// both on the way, and enumeration of all models.

#include "support/constraint_oracle.h"

#include "model_enumerators.h"
#include "solve_algorithms.h"
#include "solver.h"
#include "support/model_log.h"
#include "support/test_literals.h"

#include <algorithm>

namespace oracle {

using namespace Brelt;

namespace {

// The assignment of variables 1..vars: which are assigned, which of them true.
struct Partial {
    uint64_t assigned = 0;
    // A subset of assigned, so a total assignment m agrees with the partial one exactly when m &
    // assigned equals trueVars.
    uint64_t trueVars = 0;
};

Partial partialOf(const Solver& s, int vars) {
    Partial p;
    for (int v = 1; v <= vars; ++v) {
        const uint64_t bit = uint64_t(1) << (v - 1);
        if (s.value(v) != value_free) p.assigned |= bit;
        if (s.value(v) == value_true) p.trueVars |= bit;
    }
    return p;
}

// The sentinel, variable 0, is true in every assignment.
bool litHolds(Literal p, uint64_t mask) {
    // Variable 0 has no bit in the mask, so its literals are decided by their sign alone: the
    // positive one holds, the negated one does not.
    return p.var() == sentVar ? !p.sign() : holds(dimacs(p), mask);
}

std::string name(Literal p) { return std::to_string(dimacs(p)); }

std::string names(const LitVec& lits) {
    std::string r;
    for (Literal p : lits) r += name(p) + " ";
    return r;
}

// Is there a model of cond in which every literal of lits holds?
bool modelWith(int vars, const Condition& cond, const LitVec& lits) {
    // Tries all 2^vars assignments, so vars must stay small. With empty lits it asks whether cond
    // has any model.
    for (uint64_t m = 0; m != (uint64_t(1) << vars); ++m) {
        bool all = true;
        for (Literal p : lits) all = all && litHolds(p, m);
        if (all && cond(m)) return true;
    }
    return false;
}

} // namespace

bool allHold(const std::vector<int>& lits, uint64_t mask) {
    for (int x : lits) {
        if (!holds(x, mask)) return false;
    }
    return true;
}

bool holds(const Cnf& f, uint64_t mask) {
    for (const std::vector<int>& cl : f) {
        bool sat = false;
        for (int x : cl) sat = sat || holds(x, mask);
        if (!sat) return false;
    }
    return true;
}

std::string checkPropagated(const Solver& s, int vars, const Condition& cond) {
    const Partial part = partialOf(s, vars);
    // Neutral starting values for the & and | below. If the agreeing models are 1 and 3, inAll is
    // 1 and inAny is 3: of three variables, 1 is implied true and 3 implied false, so both must be
    // assigned, while 2 may be free.
    uint64_t inAll = ~uint64_t(0), inAny = 0;
    bool found = false;
    for (uint64_t m = 0; m != (uint64_t(1) << vars); ++m) {
        if ((m & part.assigned) != part.trueVars || !cond(m)) continue;
        found = true;
        inAll &= m;
        inAny |= m;
    }
    // Must come before the loop below: without a model, inAll and inAny keep their starting values
    // and each free variable would look implied.
    if (!found) return "no model agrees with the assignment";
    for (int v = 1; v <= vars; ++v) {
        const uint64_t bit = uint64_t(1) << (v - 1);
        if ((part.assigned & bit) == 0 && ((inAll & bit) != 0 || (inAny & bit) == 0)) {
            return "variable " + std::to_string(v) + " is implied but free";
        }
    }
    const LitVec& trail = s.trail();
    // Variables not on the trail keep the largest position, so they can never pass as assigned
    // earlier.
    std::vector<uint32_t> position(s.numVars() + 1, UINT32_MAX);
    for (uint32_t i = 0; i != trail.size(); ++i) position[trail[i].var()] = i;
    for (uint32_t i = 0; i != trail.size(); ++i) {
        const Literal p = trail[i];
        if (s.reason(p.var()).isNull()) continue; // a decision
        // The reason of a level-0 literal may be gone with a constraint that
        // level-0 simplification removed; such a literal must follow from cond.
        LitVec r = s.level(p.var()) == 0 ? LitVec() : reasonOf(s, p);
        for (Literal q : r) {
            if (q.var() == sentVar) continue;
            // Being true is not enough: a reason literal must precede the one it implies, or the
            // implications could form a cycle.
            if (!s.isTrue(q) || position[q.var()] >= i) {
                return "reason literal " + name(q) + " of " + name(p) + " is not true before it";
            }
        }
        // The reason implies p exactly when cond has no model with the reason true and p false. At
        // level 0 r holds only ~p, so cond alone must imply p.
        r.push_back(~p);
        if (modelWith(vars, cond, r)) return "reason " + names(r) + "does not imply " + name(p);
    }
    return "";
}

std::string checkConflict(const Solver& s, int vars, const Condition& cond) {
    const LitVec& c = s.conflict();
    if (c.empty()) return "no conflict recorded";
    for (Literal q : c) {
        if (q.var() != sentVar && !s.isTrue(q)) return "conflict literal " + name(q) + " not true";
    }
    // The conflict lists literals that are true together, so it is real only if no model of cond
    // contains them all.
    if (modelWith(vars, cond, c)) return "conflict " + names(c) + "has a model";
    return "";
}

std::string randomWalk(Solver& s, Rng& rng, int vars, const Condition& cond, int steps) {
    for (int i = 0; i != steps; ++i) {
        std::vector<Var> freeVars;
        for (int v = 1; v <= vars; ++v) {
            if (s.value(v) == value_free) freeVars.push_back(v);
        }
        const uint32_t dl = s.decisionLevel();
        // Backs up when nothing is free, and otherwise about once in four steps if there is a
        // decision to undo.
        if (freeVars.empty() || (dl > 0 && rng.range(0, 3) == 0)) {
            // All variables are assigned without a decision, so the walk has nowhere left to go
            // and ends without an error.
            if (dl == 0) return "";
            // Between 0 and dl - 1, so at least one level is undone.
            const uint32_t target = static_cast<uint32_t>(rng.range(0, int(dl) - 1));
            s.undoUntil(target);
            // Literals implied at the remaining levels must have survived the undo, so the same
            // check applies without a new propagate.
            const std::string e = checkPropagated(s, vars, cond);
            if (!e.empty()) return "after a backjump to " + std::to_string(target) + ": " + e;
            continue;
        }
        const Literal p(freeVars[rng.range(0, int(freeVars.size()) - 1)], rng.next() & 1);
        s.assume(p);
        std::string e;
        if (s.propagate()) {
            e = checkPropagated(s, vars, cond);
        } else {
            // Checked before the undo, while the conflict's literals are still assigned.
            e = checkConflict(s, vars, cond);
            // Drops only the failed decision and learns nothing from it; the next step chooses
            // afresh.
            s.undoUntil(s.decisionLevel() - 1);
        }
        if (!e.empty()) return "after deciding " + name(p) + ": " + e;
    }
    return "";
}

// The masks come out in increasing order, so the list can be compared directly with the sorted one
// of enumerateAll.
std::vector<uint64_t> modelsOf(int vars, const Condition& cond) {
    std::vector<uint64_t> out;
    for (uint64_t m = 0; m != (uint64_t(1) << vars); ++m) {
        if (cond(m)) out.push_back(m);
    }
    return out;
}

std::vector<uint64_t> enumerateAll(Solver& s, bool record, bool keepLearnts) {
    const Cnf none;
    ModelLog log(none);
    // The cast gives both branches of the conditional a common type; pointers to two different
    // derived classes have none.
    ModelEnumerator* e =
        record ? static_cast<ModelEnumerator*>(new RecordEnumerator()) : new BacktrackEnumerator();
    e->setReport(&log);
    SolveParams params;
    params.setEnumerator(e);
    params.restartBase = 8; // restarts and learnt-nogood deletion on small problems
    params.problemSize = 24;
    params.noDeletion = keepLearnts;
    e->init(s, 0);
    // A conflict at the top level means there are no models, so the search is not started.
    if (!s.endAddConstraints()) return {};
    solve(s, params);
    // The search finds models in no fixed order. Sorting does not merge equal ones, so a model
    // logged twice still shows up in a comparison with modelsOf.
    std::sort(log.models.begin(), log.models.end());
    return log.models;
}

} // namespace oracle
