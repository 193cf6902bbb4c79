// The translation of a preprocessed program into solver constraints: every
// body variable is made equivalent to its body (a conjunction of goals, or a
// weight constraint), every non-choice body implies its heads, and every
// atom implies the disjunction of its supporting bodies. The solver's models
// are then the supported models of the program. On the way the strongly
// connected components of the positive dependency graph are computed; the
// program is tight when there are none, and otherwise the unfounded-set
// check built from them removes the supported models that are no answer
// sets.
//
// A translation stopped halfway leaves the solver with part of the problem:
// an interruption, looked at every few thousand nodes, throws Interrupted,
// and the caller only reports and releases what there is.

#include "clause.h"
#include "dependency_graph.h"
#include "interrupt.h"
#include "minimize_constraint.h"
#include "program_builder.h"
#include "solver.h"
#include "unfounded_check.h"
#include "weight_constraint.h"

#include <vector>

namespace Brelt {

namespace {

// Forces the literal of a node whose value preprocessing decided.
bool forceValue(Solver& s, const PrgNode& n) {
    switch (n.value()) {
    case value_free:
        return true;
    case value_false:
        return s.force(~n.literal(), Antecedent());
    default:
        return s.force(n.literal(), Antecedent());
    }
}

// The clause (x, y); the unit clause (x) when both are the same literal.
bool addBinaryClause(ClauseCreator& cc, Literal x, Literal y) {
    cc.start().add(x);
    if (y != x) cc.add(y);
    cc.simplify();
    return cc.end();
}

} // namespace

Literal ProgramBuilder::goalLiteral(Literal goal) {
    const Var v = goal.var();
    const Literal a = v < atomLits_.size() ? atomLits_[v] : atoms_[getEqAtom(v)].literal();
    return goal.sign() ? ~a : a;
}

// An ignored body was merged into another one or lost its heads: it needs no
// constraints, and its value, if any, is the other body's.
bool PrgBodyNode::toConstraint(Solver& s, ClauseCreator& cc, ProgramBuilder& prg) {
    if (ignore()) return true;
    if (!forceValue(s, *this)) return false;
    if (!hasVar()) return true;
    if (!extended()) return addPredecessorClauses(s, cc, prg);
    WeightLitVec lits;
    lits.reserve(size());
    for (uint32 i = 0; i != size(); ++i) {
        lits.push_back(WeightLiteral{prg.goalLiteral(goal(i)), weight(i)});
    }
    return WeightConstraint::newWeightConstraint(s, literal(), lits, bound());
}

// b is equivalent to the conjunction of the goals: (~b, li) for each goal and
// (b, ~l1, ..., ~ln). A goal equal to b makes the long clause a tautology.
// A false body is fixed already, which satisfies the binary clauses: of an
// integrity constraint only the clause (~l1, ..., ~ln) remains.
bool PrgBodyNode::addPredecessorClauses(Solver& s, ClauseCreator& cc, ProgramBuilder& prg) {
    const Literal b = literal();
    bool tautology = false;
    for (uint32 i = 0; i != size() && value() != value_false; ++i) {
        const Literal li = prg.goalLiteral(goal(i));
        if (li == b) {
            tautology = true;
        } else if (!addBinaryClause(cc, ~b, li)) {
            return false;
        }
    }
    if (tautology) return true;
    cc.start().add(b);
    for (uint32 i = 0; i != size(); ++i) cc.add(~prg.goalLiteral(goal(i)));
    cc.simplify();
    (void)s;
    return cc.end();
}

// a implies one of its bodies, (~a, b1, ..., bk), and every body that is not
// a choice body implies a. Bodies without a variable are false and leave the
// predecessor list.
bool PrgAtomNode::toConstraint(Solver& s, ClauseCreator& cc, ProgramBuilder& prg) {
    if (!forceValue(s, *this)) return false;
    if (!hasVar()) return true;
    const Literal a = literal();
    bool nant = !negDep.empty();
    uint32 j = 0;
    for (uint32 i = 0; i != preds.size(); ++i) {
        const PrgBodyNode& body = *prg.getBody(preds[i]);
        if (!body.hasVar()) continue;
        preds[j++] = preds[i];
        if (body.type() == PrgBodyNode::choiceBody) {
            nant = true;
        } else if (body.literal() != a && !addBinaryClause(cc, a, ~body.literal())) {
            return false;
        }
    }
    preds.resize(j);
    if (nant) s.setNant(a.var(), true);
    cc.start().add(~a);
    for (const Var b : preds) cc.add(prg.getBody(b)->literal());
    cc.simplify();
    return cc.end();
}

bool ProgramBuilder::addConstraints(Solver& s, CycleChecker& checker) {
    // The goals of the bodies name atoms all over the atom nodes: their
    // literals, through the representatives, are collected once into a table
    // that stays in the cache while the bodies are translated.
    // The table goes also when an interruption ends the translation.
    struct Release {
        LitVec& lits;
        ~Release() { lits.freeMemory(); }
    } release{atomLits_};
    atomLits_.resize(numAtoms());
    for (Var a = 0; a != numAtoms(); ++a) atomLits_[a] = atoms_[getEqAtom(a)].literal();
    return addAllConstraints(s, checker);
}

bool ProgramBuilder::addAllConstraints(Solver& s, CycleChecker& checker) {
    ClauseCreator cc(&s);
    for (uint32 b = 0; b != numBodies(); ++b) {
        throwIfInterrupted(b);
        if (!bodies_[b]->toConstraint(s, cc, *this)) return false;
        checker.visitDfs(b, true);
    }
    const Var firstAtom = startAtom();
    AtomIndex& index = *atomIndex_;
    uint32 entry = index.lowerBound(firstAtom);
    for (Var a = firstAtom; a != numAtoms(); ++a) {
        throwIfInterrupted(a);
        if (!atoms_[a].eq()) {
            if (!atoms_[a].toConstraint(s, cc, *this)) return false;
            checker.visitDfs(a, false);
        }
        const Literal rep = atoms_[getEqAtom(a)].literal();
        for (; entry != index.sortedEnd() && index[entry].first == a; ++entry) {
            index[entry].second.lit = rep;
        }
    }
    if (incData_ && !addIncrementalConstraints(s, cc, checker)) return false;
    // A variable that preprocessing handed out and then left to no node
    // would be free in every model and multiply the answer sets: fix it.
    std::vector<bool> used(s.numVars() + 1, false);
    for (uint32 b = 0; b != numBodies(); ++b) {
        if (!bodies_[b]->ignore()) used[bodies_[b]->var()] = true;
    }
    for (Var a = firstAtom; a != numAtoms(); ++a) {
        if (!atoms_[a].eq()) used[atoms_[a].var()] = true;
    }
    for (Var v = startVar(); v < used.size(); ++v) {
        if (!used[v] && !s.force(negLit(v), Antecedent())) return false;
    }
    // Variable elimination must keep what the objective is measured by.
    for (const MinimizeRule* m = minimize_.get(); m; m = m->next.get()) {
        for (const WeightLiteral& x : m->lits) {
            const Literal p = atoms_[getEqAtom(x.lit.var())].literal();
            if (p.var() != sentVar) s.setFrozen(p.var(), true);
        }
    }
    return true;
}

// An atom without a variable is false: its literal is the sentinel's
// negative one, which the minimize constraint drops (and counts its
// complement as always true).
MinimizeConstraint* ProgramBuilder::createMinimize(Solver& s, bool heuristic) {
    if (!minimize_) return nullptr;
    MinimizeConstraint* m = new MinimizeConstraint();
    WeightLitVec lits;
    for (const MinimizeRule* r = minimize_.get(); r; r = r->next.get()) {
        lits.clear();
        for (const WeightLiteral& x : r->lits) {
            lits.push_back(WeightLiteral{goalLiteral(x.lit), x.weight});
        }
        m->minimize(s, lits, heuristic);
    }
    return m;
}

// The atoms unfrozen in this step get their support from its rules; an atom
// of an earlier step whose value this step decided gets it in the solver;
// the solver's SAT preprocessor keeps the variables of the step's atoms,
// which later steps may refer to.
bool ProgramBuilder::addIncrementalConstraints(Solver& s, ClauseCreator& cc,
                                               CycleChecker& checker) {
    for (Var a : incData_->unfreeze) {
        if (atoms_[a].eq()) continue;
        if (!atoms_[a].toConstraint(s, cc, *this)) return false;
        checker.visitDfs(a, false);
    }
    for (Var a = 1; a != startAtom(); ++a) {
        if (!atoms_[a].eq() && atoms_[a].hasVar() && !forceValue(s, atoms_[a])) return false;
    }
    if (s.strategies.satPrePro) {
        for (Var a = startAtom(); a != numAtoms(); ++a) {
            if (atoms_[a].hasVar()) s.setFrozen(atoms_[a].var(), true);
        }
    }
    return true;
}

bool ProgramBuilder::endProgram(Solver& s, bool finalize, bool backprop) {
    if (!preprocessProgram(s, backprop)) return false;
    throwIfInterrupted();
    s.startAddConstraints();
    CycleChecker checker(*this, ufs_ != nullptr);
    bool ok = addConstraints(s, checker);
    stats_.sccs = checker.active() ? checker.sccs() : PrgNode::noScc;
    if (ok && checker.active() && checker.sccs() != 0) {
        const uint32 nodes = ufs_->numAtomNodes() + ufs_->numBodyNodes();
        if (ownsUfs_) {
            s.addPost(ufs_);
            ownsUfs_ = false;
        }
        ufs_->startInit(s);
        ok = ufs_->endInit(*this, checker.sccAtoms());
        stats_.ufsNodes = ufs_->numAtomNodes() + ufs_->numBodyNodes() - nodes;
    }
    return ok && (!finalize || s.endAddConstraints());
}

} // namespace Brelt
