// Conflict analysis: from a violated nogood to a learnt one and the backjump.
//
// Resolution walks the trail backwards from the conflict and stops at the
// first unique implication point of the conflict level, so that the learnt
// nogood holds exactly one literal of that level and becomes asserting after
// the backjump to the highest level among its other literals. It is then
// minimized: a literal implied by the others through its reason (directly,
// or recursively with recursive strengthening) adds nothing and goes. Its
// glue, the number of distinct decision levels in it, feeds the glue-based
// reduction and the glue restarts; with the glue reduction, the learnt
// nogoods that served as reasons record their use and their glue on the
// way. Analysis runs at every conflict above the root level. Without
// learning, or at the backtrack level that model enumeration fixed, the
// solver backtracks chronologically instead and flips the last decision.
// A conflict at the root level under assumptions ends the search; the same
// backward walk over the trail, kept going down to level 1, then names the
// assumptions the conflict rests on.

#include "clause.h"
#include "heuristics.h"
#include "proof.h"
#include "solver.h"

#include <algorithm>

namespace Brelt {

namespace {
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

bool Solver::resolveConflict() {
    assert(hasConflict());
    ++stats.conflicts;
    stats.sumLevels += decisionLevel();
    if (rootLevel_ >= decisionLevel()) return false;
    if (decisionLevel() == btLevel || strategies.search == SolverStrategies::noLearning) {
        return backtrack();
    }
    const uint32 trailSize = assign.trail.size();
    if (strategies.targetPhase != TargetPhase_t::no || strategies.rephaseInterval != 0) {
        updateTargetAndBest();
    }
    uint32 sw, glue;
    uint32 a = analyzeConflict(sw, glue);
    updateGlueAverages(glue, trailSize);
    undoUntil(a);
    if (proof_) proof_->addClause(cc); // before the clauses it subsumes go
    if (strategies.subsumeRecent != 0) subsumeRecentLearnts(cc);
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

// The clause behind flipping the top decision d: the complements of d and
// of the literals without a reason (decisions and flipped literals) on the
// levels from 1 below d's. Assuming them, unit propagation derives the
// literals flipped on d's level through the clauses written when they were
// flipped, and then the conflict just found: the clause is RUP.
void Solver::proofFlip() {
    proofLits.clear();
    const uint32 top = levelStart(decisionLevel());
    for (uint32 i = levelStart(1); i <= top; ++i) {
        const Literal x = assign.trail[i];
        if (reason(x.var()).isNull()) proofLits.push_back(~x);
    }
    proof_->addClause(proofLits);
}

bool Solver::backtrack() {
    for (;;) {
        if (rootLevel_ == decisionLevel()) return false;
        const uint32 l = decisionLevel() - 1;
        const Literal p = ~decision(decisionLevel());
        if (proof_) proofFlip();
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

// Every marked literal lies on the trail above level 0, so one backward
// pass visits each once and clears its mark; open counts the marked ones not
// yet visited, which lets the pass stop early.
void Solver::assumptionsBehind(const LitVec& nogood, LitVec& out) {
    uint32 open = 0;
    const auto markTrue = [&](Literal p) {
        if (level(p.var()) != 0 && !seen(p.var())) {
            markSeen(p.var());
            ++open;
        }
    };
    for (Literal p : nogood) markTrue(p);
    LitVec reasonLits;
    for (uint32 i = assign.trail.size(); open != 0;) {
        const Literal p = assign.trail[--i];
        if (!seen(p.var())) continue;
        clearSeen(p.var());
        --open;
        const Antecedent& a = reason(p.var());
        if (a.isNull()) {
            out.push_back(p);
            continue;
        }
        reasonLits.clear();
        appendReason(a, p, reasonLits);
        for (Literal q : reasonLits) markTrue(q);
    }
}

} // namespace Brelt
