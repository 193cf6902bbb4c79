// The consequence enumerator: after each model it updates the marks in the
// symbol table and adds one nogood that demands a model changing them; when
// no such model is left, the marks are the consequences.

#include "cb_enumerator.h"

#include "clause.h"
#include "program_builder.h"
#include "solver.h"

#include <string>
#include <utility>

namespace Brelt {

CBConsequences::CBConsequences(Consequences_t::Type t, Report* r)
    : Enumerator(r), current(nullptr), consType(t) {}

// The end of the search detached the nogoods; what is left has no watches.
CBConsequences::~CBConsequences() {
    if (current) current->destroy();
    for (Clause* c : locked) c->destroy();
}

// Every named atom is a candidate and must survive preprocessing.
void CBConsequences::doInit(Solver& s) {
    AtomIndex* index = s.strategies.symTab;
    if (!index) {
        index = new AtomIndex();
        for (Var v = 1; v <= s.numVars(); ++v) {
            index->addUnsorted(v, "x" + std::to_string(v));
            (*index)[index->size() - 1].second.lit = posLit(v);
        }
        index->sortUnsorted();
        s.strategies.setSymTab(index);
    }
    for (AtomIndex::iterator it = index->curBegin(); it != index->end(); ++it) {
        if (it->second.name.empty()) continue;
        s.setFrozen(it->second.lit.var(), true);
        it->second.consequence = consType == Consequences_t::cautious;
    }
}

void CBConsequences::add(Solver& s, Literal p) {
    if (s.seen(p.var())) return;
    candidates.push_back(p);
    if (s.level(candidates[0].var()) < s.level(p.var())) {
        std::swap(candidates[0], candidates.back());
    }
    s.markSeenLit(p);
}

// Cautious: a marked atom true now must become false in a later model to drop
// out. Brave: an unmarked atom false now must become true in a later model.
void CBConsequences::updateModel(Solver& s) {
    candidates.clear();
    AtomIndex& index = *s.strategies.symTab;
    for (AtomIndex::iterator it = index.curBegin(); it != index.end(); ++it) {
        if (it->second.name.empty()) continue;
        bool& mark = it->second.consequence;
        const Literal p = it->second.lit;
        if (consType == Consequences_t::cautious) {
            if (!mark) continue;
            if (s.isFalse(p))
                mark = false;
            else
                add(s, p);
        } else if (s.isTrue(p)) {
            mark = true;
        } else if (!mark) {
            add(s, ~p);
        }
    }
    for (const Literal p : candidates) s.clearSeen(p.var());
}

void CBConsequences::removeConstraints(Solver& s) {
    uint32 j = 0;
    for (Clause* c : locked) {
        if (c->locked(s))
            locked[j++] = c;
        else
            c->destroy();
    }
    locked.resize(j);
    if (!current) return;
    current->removeWatches(s);
    if (current->locked(s))
        locked.push_back(current);
    else
        current->destroy();
    current = nullptr;
}

// The nogood is never contracted: the undo registrations of a contracted
// clause would outlive it once it is replaced.
void CBConsequences::addNewConstraint(Solver& s) {
    removeConstraints(s);
    if (candidates.size() < 2) return;
    ClauseCreator nogood(&s);
    nogood.start(Constraint_t::typeConflict);
    for (const Literal p : candidates) nogood.add(~p);
    current = Clause::newContractedClause(s, nogood.lits(), nogood.secondWatch(), nogood.size());
}

// The nogood is violated while every literal of K holds, which is the case
// unless the undo went below K[0] (an optimum fixed a lower active level):
// conflict analysis then learns from it and jumps back, and a conflict at
// the root level ends the enumeration.
bool CBConsequences::backtrack(Solver& s) {
    if (candidates.empty()) return false;
    if (s.backtrackLevel() != 0) s.setBacktrackLevel(s.rootLevel());
    const uint32 b = s.level(candidates[0].var());
    s.undoUntil(b <= activeLevel ? b : activeLevel - 1);
    addNewConstraint(s);
    if (!s.isTrue(candidates[0])) return true;
    s.setConflict(candidates);
    return s.resolveConflict();
}

void CBConsequences::terminateSearch(Solver& s) { removeConstraints(s); }

} // namespace Brelt
