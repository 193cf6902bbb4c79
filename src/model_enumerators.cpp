// Enumeration of several models, with and without projection: by
// backtracking over the decisions of the last model (BacktrackEnumerator) or
// by one solution nogood per model (RecordEnumerator).

#include "model_enumerators.h"

#include "heuristics.h"
#include "minimize_constraint.h"
#include "program_builder.h"
#include "solver.h"

#include <algorithm>

namespace Brelt {

// ----------------------------------------------------------- ModelEnumerator

ModelEnumerator::ModelEnumerator(Report* r) : Enumerator(r), projectVars(nullptr) {}

ModelEnumerator::~ModelEnumerator() { delete projectVars; }

void ModelEnumerator::setEnableProjection(bool on) {
    delete projectVars;
    projectVars = on ? new VarVec() : nullptr;
}

Literal ModelEnumerator::blockLiteral(const Solver& s, Var v) {
    return s.isTrue(posLit(v)) ? negLit(v) : posLit(v);
}

// Named atoms must survive preprocessing, so all of them are frozen; those
// whose names start with "_" are hidden and not projected. An atom fixed
// before the search cannot distinguish two models and is left out.
void ModelEnumerator::doInit(Solver& s) {
    const AtomIndex* index = s.strategies.symTab;
    if (!projectVars || !index) return;
    for (AtomIndex::const_iterator it = index->curBegin(); it != index->end(); ++it) {
        const std::string& name = it->second.name;
        if (name.empty()) continue;
        Var v = it->second.lit.var();
        s.setFrozen(v, true);
        if (name[0] != '_' && s.value(v) == value_free) {
            projectVars->push_back(v);
            s.setProject(v, true);
        }
    }
    std::sort(projectVars->begin(), projectVars->end());
    projectVars->resize(static_cast<uint32>(std::unique(projectVars->begin(), projectVars->end()) -
                                            projectVars->begin()));
    // The sentinel stands in for an empty projection only; a repeated init
    // that found real variables drops it again.
    if (projectVars->size() > 1 && (*projectVars)[0] == sentVar) {
        projectVars->erase(projectVars->begin());
    }
    if (projectVars->empty()) projectVars->push_back(sentVar);
}

bool ModelEnumerator::ignoreSymmetric() const {
    return projectVars != nullptr || Enumerator::ignoreSymmetric();
}

// Only the levels up to the highest projected one distinguish projected
// models, so the search may continue right below that level.
bool ModelEnumerator::backtrack(Solver& s) {
    uint32 a = activeLevel;
    if (projectVars) a = std::min(a, getProjectLevel(s));
    if (s.rootLevel() >= a) return false;
    return doBacktrack(s, a - 1);
}

// ------------------------------------------------------- BacktrackEnumerator

BacktrackEnumerator::BacktrackEnumerator(unsigned opts, Report* r)
    : ModelEnumerator(r), projectOpts(std::min(opts, 7u)) {}

BacktrackEnumerator::~BacktrackEnumerator() {}

uint32 BacktrackEnumerator::getProjectLevel(Solver& s) {
    const uint32 dl = s.decisionLevel();
    if (!projectVars || projectVars->empty() || dl == 0) return 0;
    uint32 maxLevel = 0;
    for (Var v : *projectVars) {
        maxLevel = std::max(maxLevel, s.level(v));
        if (maxLevel == dl) break;
    }
    return maxLevel;
}

// The nogood's hidden tail was never registered for undo: the enumerator
// removes the clause itself, so the tail is simply forgotten.
void BacktrackEnumerator::removeNogood(Solver& s, Clause* c) {
    c->dropTail();
    c->removeWatches(s);
    c->destroy();
}

bool BacktrackEnumerator::doBacktrack(Solver& s, uint32 level) {
    const uint32 l = level + 1;
    if (projectVars) {
        uint32 bt = s.backtrackLevel();
        if ((projectOpts & extendBacktrack) != 0) {
            while (bt + 1 <= l && s.project(s.decision(bt + 1).var())) ++bt;
        }
        if (bt < l) {
            const uint32 n = projectVars->size();
            if (n == 1) {
                // Only two projected models exist: fix the other value for good.
                Var v = (*projectVars)[0];
                Literal p = blockLiteral(s, v);
                s.undoUntil(0);
                s.force(p, Antecedent());
                s.setBacktrackLevel(std::max(s.decisionLevel(), s.rootLevel()));
                return true;
            }
            if ((projectOpts & saveProgress) != 0) s.strategies.saveProgress = 1;
            // Front: block literals of the variables that the undo frees;
            // back (in reverse order): those that stay false below bt.
            projectLits.resize(n);
            uint32 j = 0, k = n;
            for (Var v : *projectVars) {
                Literal p = blockLiteral(s, v);
                if (s.level(v) > bt)
                    projectLits[j++] = p;
                else
                    projectLits[--k] = p;
            }
            s.undoUntil(bt);
            Clause* c;
            if (j == 1) {
                c = Clause::newContractedClause(s, projectLits, 1, 2);
                s.force(projectLits[0], Antecedent(c));
            } else {
                Literal p = projectLits[0];
                if ((projectOpts & heuristicChoice) != 0) {
                    p = s.heuristic().selectRange(s, projectLits.begin(), projectLits.begin() + j);
                }
                c = Clause::newContractedClause(s, projectLits, j - 1, j);
                // Keep the variable's model value as a decision; the clause
                // excludes the projected model among the other front literals.
                s.assume(~p);
            }
            if (s.backtrackLevel() < s.decisionLevel()) {
                s.setBacktrackLevel(std::max(s.decisionLevel(), s.rootLevel()));
            }
            if (s.decisionLevel() > 0) s.addUndoWatch(s.decisionLevel(), this);
            nogoods.push_back(Nogood{c, s.decisionLevel()});
            return true;
        }
    }
    // Chronological backtracking: flip decisions until the search continues
    // below l.
    while (s.backtrack()) {
        if (s.decisionLevel() < l) return true;
    }
    return false;
}

void BacktrackEnumerator::undoLevel(Solver& s) {
    while (!nogoods.empty() && nogoods.back().level >= s.decisionLevel()) {
        Clause* c = nogoods.back().clause;
        nogoods.pop_back();
        removeNogood(s, c);
    }
}

void BacktrackEnumerator::terminateSearch(Solver& s) {
    for (const Nogood& n : nogoods) removeNogood(s, n.clause);
    nogoods.clear();
}

// ---------------------------------------------------------- RecordEnumerator

RecordEnumerator::RecordEnumerator(Report* r) : ModelEnumerator(r) {}

RecordEnumerator::~RecordEnumerator() {}

// ClauseCreator::add keeps the highest level at position 0 and the next
// highest at the second watch, so the nogood asserts after the backjump.
// In plain optimization the minimize constraint excludes the model itself.
// While all optimal models are enumerated, a new optimum excludes every
// model recorded before it, so their nogoods are dropped unless an
// assignment rests on them.
void RecordEnumerator::addSolution(Solver& s) {
    creator.setSolver(s);
    creator.start(Constraint_t::typeConflict);
    if (mini && mini->mode() == 0) return;
    for (uint32 dl = s.decisionLevel(); dl != 0; --dl) creator.add(~s.decision(dl));
    if (mini && mini->models() == 1) removeSolutions(s, true);
}

void RecordEnumerator::removeSolutions(Solver& s, bool keepLocked) {
    uint32 j = 0;
    for (Clause* c : solutions) {
        if (keepLocked && c->locked(s)) {
            solutions[j++] = c;
        } else {
            c->removeWatches(s);
            c->destroy();
        }
    }
    solutions.resize(j);
}

uint32 RecordEnumerator::getProjectLevel(Solver& s) {
    creator.setSolver(s);
    creator.start(Constraint_t::typeConflict);
    if (projectVars) {
        for (Var v : *projectVars) creator.add(blockLiteral(s, v));
    }
    return creator.size() == 0 ? 0 : s.level(creator[0].var());
}

bool RecordEnumerator::doBacktrack(Solver& s, uint32 level) {
    if (!projectVars) addSolution(s);
    const uint32 n = creator.size();
    const uint32 sw = creator.secondWatch();
    // The assertion level of the nogood.
    uint32 al = n == 0 ? s.decisionLevel() : n == 1 ? 0 : s.level(creator[sw].var());
    if (s.backtrackLevel() != 0) s.setBacktrackLevel(s.rootLevel());
    s.undoUntil(std::min(level, al));
    if (n == 0) return true;
    bool ok = true;
    if (n <= 3) {
        if (!creator.satisfied()) {
            ok = ClauseCreator::createClause(s, creator.type(), creator.lits(), sw);
        }
    } else {
        Clause* c = Clause::newLearntClause(s, creator.lits(), Constraint_t::typeConflict, sw);
        solutions.push_back(c);
        if (s.isFalse(creator[sw])) ok = s.force(creator[0], Antecedent(c));
    }
    return ok || s.resolveConflict();
}

bool RecordEnumerator::simplify(Solver& s, bool reinit) {
    uint32 j = 0;
    for (uint32 i = 0; i != solutions.size(); ++i) {
        Clause* c = solutions[i];
        if (c->simplify(s, reinit))
            c->destroy();
        else
            solutions[j++] = c;
    }
    solutions.resize(j);
    return false;
}

void RecordEnumerator::terminateSearch(Solver& s) { removeSolutions(s, false); }

} // namespace Brelt
