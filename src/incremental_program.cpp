// Programs extended in steps on the same builder and solver: the atoms of
// earlier steps keep their nodes and variables, frozen atoms stay open
// until a step unfreezes and defines them.

#include "program_builder.h"
#include "solver.h"

#include <utility>
#include <vector>

namespace Brelt {

ProgramBuilder& ProgramBuilder::freeze(Var atom) {
    resize(atom);
    if (!incData_) incData_.reset(new Incremental());
    incData_->freeze.push_back(atom);
    return *this;
}

ProgramBuilder& ProgramBuilder::unfreeze(Var atom) {
    resize(atom);
    if (!incData_) incData_.reset(new Incremental());
    incData_->unfreeze.push_back(atom);
    return *this;
}

ProgramBuilder& ProgramBuilder::updateProgram() {
    if (!incData_) incData_.reset(new Incremental());
    if (!frozen_) return *this; // no step ended yet: the first step starts
    Incremental& inc = *incData_;
    inc.unfreeze.clear();
    inc.startVar = vars_.size();
    // A frozen atom's choice rule of the last step gave it ignore; it may
    // now be defined by rules again.
    for (Var a : inc.freeze) atoms_[a].setIgnore(false);
    disposeProgram(false);
    // The auxiliary atoms of the last step go. An older atom merged into one
    // of them takes over its node, with the variable; the node left behind
    // leads to it, so that the other atoms of that chain find it.
    const Var end = std::min<Var>(auxStart_, numAtoms());
    for (Var a = 1; a < end; ++a) {
        PrgAtomNode& x = atoms_[a];
        if (x.eq()) {
            const Var r = getEqAtom(a);
            if (r >= end) {
                std::swap(atoms_[a], atoms_[r]);
                atoms_[r].setId(a);
            }
        }
        atoms_[a].posDep.clear();
        atoms_[a].negDep.clear();
        atoms_[a].preds.clear();
    }
    atoms_.shrink(end);
    frozen_ = false;
    inc.startAtom = numAtoms();
    atomIndex_->startNextStep();
    return *this;
}

void ProgramBuilder::updateFrozenAtoms(const Solver& s) {
    if (!incData_) return;
    Incremental& inc = *incData_;
    for (Var a = 1; a < inc.startAtom; ++a) {
        PrgAtomNode& x = atoms_[a];
        const Var v = x.var(); // 0 for an atom without a variable: false
        // A variable beyond the solver's belongs to a step that failed.
        if (x.eq() || v > s.numVars() || s.value(v) == value_free || s.level(v) != 0) continue;
        if (!x.setValue(s.isTrue(x.literal()) ? value_true : value_false)) setConflict();
    }
    const ExtendedRuleMode mode = extMode_;
    extMode_ = ext_no; // the choice rules below stay choice rules
    std::vector<bool> unfrozen(numAtoms(), false);
    for (Var a : inc.unfreeze) unfrozen[a] = true;
    VarVec stillUnfrozen;
    uint32 j = 0;
    for (Var a : inc.freeze) {
        PrgAtomNode& x = atoms_[a];
        if (unfrozen[a]) {
            unfrozen[a] = false;
            if (a < inc.startAtom) stillUnfrozen.push_back(a);
            if (!x.eq()) {
                // It takes part in the dependency graph of this step anew.
                x.setIgnore(x.ignore() && x.scc() == PrgNode::noScc);
                x.setId(0);
                x.setScc(PrgNode::noScc);
                x.setVisited(false);
            }
            continue;
        }
        inc.freeze[j++] = a;
        rule_.clear();
        rule_.setType(choiceRule);
        rule_.addHead(a);
        addRule(rule_);
        rule_.clear();
        --stats_.rules[0];
        --stats_.rules[choiceRule];
    }
    inc.freeze.resize(j);
    // Only atoms of earlier steps that were frozen get their definition
    // from this step.
    inc.unfreeze.swap(stillUnfrozen);
    extMode_ = mode;
}

} // namespace Brelt
