// Equivalence preprocessing of a complete program graph, before its
// translation: gives a solver literal to every atom and body that can be
// supported, makes the others false, and merges equivalent bodies and atoms
// so that each class of them costs one variable.

#include "preprocessor.h"

#include "interrupt.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <utility>
#include <vector>

namespace Brelt {

namespace {
// nodeState: one word per identifier, shared by the body and the atom with
// that identifier.
// clang-format off
//   bits 0-26  body: goals whose atoms were reached in this pass (saturating)
//   bit  27    atom: got a variable of its own in this pass
//   bit  28    body: must be simplified again against values and equivalences
//   bit  29    body: its heads changed
//   bit  30    atom: reached in this pass
//   bit  31    atom: its bodies must be looked at again
// clang-format on
const uint32 counterMask = (1u << 27) - 1;
const uint32 ownVarBit = 1u << 27;
const uint32 resimplifyBit = 1u << 28;
const uint32 headsChangedBit = 1u << 29;
const uint32 reachedBit = 1u << 30;
const uint32 recheckBit = 1u << 31;

// litToAtom: 2 * atom of the first atom with the literal, or noAtom; bit 0
// marks a literal that some body uses as its own.
const uint32 noAtom = 0x80000000u;
const uint32 bodyUseBit = 1u;

bool satisfiedBy(Literal goal, ValueRep v) { return (v != value_false) != goal.sign(); }
} // namespace

Preprocessor::Preprocessor(ProgramBuilder& prg, bool backprop)
    : prg_(prg), falseVar_(0), pass_(0), maxPass_(0), ok_(true), backprop_(backprop) {}

Literal Preprocessor::solverLit(Literal goal) {
    const Literal p = atom(rep(goal.var())).literal();
    return goal.sign() ? ~p : p;
}

uint32& Preprocessor::litEntry(Literal p) {
    if (p.index() >= litToAtom_.size()) litToAtom_.resize(2 * prg_.vars_.size() + 2, noAtom);
    return litToAtom_[p.index()];
}

// The false bodies share one variable, which the translation fixes: what
// they forbid is a clause over their goals, and a variable each would cost
// the solver memory and time for nothing (a program of integrity
// constraints would have a variable per constraint).
Literal Preprocessor::newBodyLit(const PrgBodyNode& b) {
    if (b.value() == value_false) {
        if (falseVar_ == 0) {
            falseVar_ = prg_.vars_.add(Var_t::bodyVar);
        } else {
            ++prg_.stats_.eqFalse;
        }
        return posLit(falseVar_);
    }
    return posLit(prg_.vars_.add(Var_t::bodyVar));
}

uint32 Preprocessor::bodyRep(uint32 id) {
    while (body(id).eq()) id = body(id).id();
    return id;
}

Preprocessor::~Preprocessor() { flushAllPreds(); }

// Removes every occurrence: two rules with the same body and head add the
// pair twice, and the entry of a body merged into bodyId stands for bodyId,
// whose heads it handed over. A body that is no representative has no
// entries of its own. Removing at once would scan a's list once per body
// that leaves it, quadratic in an atom with many rules whose bodies turn
// false one by one; the removals wait instead until a's list is read, and
// are then done in one scan.
void Preprocessor::removePred(Var a, uint32 bodyId) {
    if (body(bodyId).eq()) return;
    VarVec& pending = pendingPreds_[a];
    if (pending.empty()) atomPending(a) = 1;
    pending.push_back(bodyId);
    if (bodyId >= bodyPending_.size()) bodyPending_.resize(prg_.numBodies(), 0);
    ++bodyPending_[bodyId];
}

// The waiting removals name representatives, and an entry goes when its
// representative is named. Only merging bodies changes representatives:
// mergeBodies flushes every list first when it touches a named body.
void Preprocessor::flushPreds(Var a) {
    atomPending(a) = 0;
    const auto it = pendingPreds_.find(a);
    if (it == pendingPreds_.end()) return;
    VarVec& gone = it->second;
    for (uint32 b : gone) --bodyPending_[b];
    std::sort(gone.begin(), gone.end());
    NodeList& preds = atom(a).preds;
    preds.erase(std::remove_if(preds.begin(), preds.end(),
                               [&](uint32 b) {
                                   return std::binary_search(gone.begin(), gone.end(), bodyRep(b));
                               }),
                preds.end());
    pendingPreds_.erase(it);
}

void Preprocessor::flushAllPreds() {
    while (!pendingPreds_.empty()) flushPreds(pendingPreds_.begin()->first);
}

bool Preprocessor::isPending(uint32 bodyId) const {
    return bodyId < bodyPending_.size() && bodyPending_[bodyId] != 0;
}

uint8& Preprocessor::atomPending(Var a) {
    if (a >= atomPending_.size()) atomPending_.resize(prg_.numAtoms(), 0);
    return atomPending_[a];
}

NodeList& Preprocessor::preds(Var a) {
    if (a < atomPending_.size() && atomPending_[a] != 0) flushPreds(a);
    return atom(a).preds;
}

// The body takes no part in the program any more: its heads lose it as a
// support and are looked at again.
void Preprocessor::dropHeads(uint32 id) {
    PrgBodyNode& b = body(id);
    for (Var h : b.heads) {
        removePred(h, id);
        nodeState_[h] |= recheckBit;
    }
    b.heads.freeMemory();
}

// ---------------------------------------------------------------------------
// Compute statement

// Applies the compute literals from position from: an atom that must be
// false stops being a head, and its basic bodies become false; an atom that
// must be true becomes weakly true.
bool Preprocessor::applyCompute(uint32 from, bool markBodies) {
    choiceDrops_.clear();
    const bool ok = applyComputeLits(from, markBodies);
    dropChoiceHeads();
    return ok;
}

bool Preprocessor::applyComputeLits(uint32 from, bool markBodies) {
    for (uint32 i = from; i < prg_.compute_.size(); ++i) {
        const Literal p = prg_.compute_[i];
        const Var a = rep(p.var());
        if (markBodies) {
            for (uint32 b : atom(a).negDep) nodeState_[b] |= resimplifyBit;
        }
        if (!p.sign()) {
            if (!atom(a).setValue(value_weak_true)) return false;
            continue;
        }
        if (!atom(a).setValue(value_false)) return false;
        NodeList preds;
        preds.swap(this->preds(a));
        for (uint32 id : preds) {
            PrgBodyNode& b = body(id);
            if (b.type() == PrgBodyNode::choiceBody) {
                choiceDrops_.push_back(std::make_pair(id, a));
            } else {
                if (!b.setValue(value_false)) return false;
                for (Var h : b.heads) {
                    if (h != a) removePred(h, id);
                }
                b.heads.freeMemory(); // a false body never gets heads again
            }
        }
    }
    return true;
}

// A choice rule may leave its head false: such heads leave their choice
// bodies, each body in one scan. Erasing them one by one would be quadratic
// in a choice over many atoms that the compute statement makes false.
void Preprocessor::dropChoiceHeads() {
    std::sort(choiceDrops_.begin(), choiceDrops_.end());
    for (uint32 i = 0, n = static_cast<uint32>(choiceDrops_.size()); i != n;) {
        const uint32 id = choiceDrops_[i].first;
        uint32 end = i;
        while (end != n && choiceDrops_[end].first == id) ++end;
        const auto first = choiceDrops_.begin() + i, last = choiceDrops_.begin() + end;
        PrgBodyNode& b = body(id);
        b.heads.erase(std::remove_if(b.heads.begin(), b.heads.end(),
                                     [&](Var h) {
                                         return std::binary_search(first, last,
                                                                   std::make_pair(id, h));
                                     }),
                      b.heads.end());
        if (b.heads.empty() && b.value() != value_false) b.setIgnore(true);
        i = end;
    }
    choiceDrops_.clear();
}

// ---------------------------------------------------------------------------
// Atoms of earlier steps

// They keep their literals and values, and support the bodies of this step
// that need them positively unless they are false. The full form counts
// them as reached goals in every pass and lets the bodies drop the goals
// whose values are decided; the simple form collects their bodies of this
// step anew.
void Preprocessor::updatePreviouslyDefinedAtoms(bool eqForm) {
    for (Var a = 1; a < prg_.startAtom(); ++a) {
        PrgAtomNode& x = atom(a);
        const ValueRep v = atom(rep(a)).value();
        const bool decided = v == value_true || v == value_false;
        if (!eqForm) preds(a).clear();
        for (uint32 d : x.posDep) {
            PrgBodyNode& b = body(d);
            if (eqForm) {
                uint32& st = nodeState_[d];
                if ((st & counterMask) != counterMask) ++st;
                if (decided) st |= resimplifyBit;
            }
            if (v != value_false && (!eqForm || pass_ == 1) && !b.isSupported() &&
                b.onPosPredSupported(a)) {
                prg_.initialSupp_.push_back(d);
            }
        }
        if (!eqForm) continue;
        for (uint32 d : x.negDep) {
            uint32& st = nodeState_[d];
            if ((st & counterMask) != counterMask) ++st;
            if (decided || v == value_weak_true) st |= resimplifyBit;
        }
    }
}

// ---------------------------------------------------------------------------
// Simple form

bool Preprocessor::preprocessSimple() {
    if (!applyCompute(0, false)) return false;
    updatePreviouslyDefinedAtoms(false);
    const Var start = prg_.startAtom();
    VarVec& supp = prg_.initialSupp_;
    for (uint32 i = 0; i != supp.size(); ++i) {
        throwIfInterrupted(i);
        const uint32 id = supp[i];
        PrgBodyNode& b = body(id);
        if (b.ignore()) continue; // a choice body whose heads are all false
        b.buildHeadSet();
        b.setLiteral(newBodyLit(b));
        for (Var h : b.heads) {
            PrgAtomNode& a = atom(h);
            if (h >= start && !a.hasVar()) {
                preds(h).clear();
                a.setLiteral(posLit(prg_.vars_.add(Var_t::atomVar)));
                for (uint32 d : a.posDep) {
                    PrgBodyNode& x = body(d);
                    if (!x.isSupported() && x.onPosPredSupported(h)) supp.push_back(d);
                }
            }
            preds(h).push_back(id);
        }
    }
    flushAllPreds();
    return true;
}

// ---------------------------------------------------------------------------
// Full form

bool Preprocessor::preprocessEq(uint32 maxPass) {
    ProgramBuilder& p = prg();
    maxPass_ = maxPass;
    nodeState_.resize(std::max(p.numBodies(), p.numAtoms()), 0);
    if (!applyCompute(0, true)) return false;
    uint32 stop;
    do {
        throwIfInterrupted();
        ++pass_;
        listed_.clear();
        updatePreviouslyDefinedAtoms(true);
        std::stable_sort(p.initialSupp_.begin(), p.initialSupp_.end(), [&](uint32 x, uint32 y) {
            const PrgBodyNode& a = body(x);
            const PrgBodyNode& b = body(y);
            return a.size() < b.size() ||
                   (a.size() == b.size() && a.rtype() == basicRule && b.rtype() != basicRule);
        });
        p.vars_.shrink(p.startVar());
        falseVar_ = 0;
        p.stats_.eqFalse = 0;
        litToAtom_.clear();
        for (Var a = p.startAtom(); a < p.numAtoms(); ++a) atom(a).clearLiteral();
        for (uint32 b = 0; b != p.numBodies(); ++b) body(b).clearLiteral();
        if (!classifyProgram(stop)) return false;
    } while (stop != p.numAtoms());
    flushAllPreds();
    assert(predsMirrorHeads());
    for (MinimizeRule* m = p.minimize_.get(); m; m = m->next.get()) {
        for (WeightLiteral& x : m->lits) x.lit = Literal(rep(x.lit.var()), x.lit.sign());
    }
    return true;
}

#ifndef NDEBUG
bool Preprocessor::predsMirrorHeads() {
    typedef std::pair<Var, uint32> Edge; // (atom, body), both representatives
    std::vector<Edge> fromHeads, fromPreds;
    for (uint32 id = 0; id != prg_.numBodies(); ++id) {
        const PrgBodyNode& b = body(id);
        if (b.ignore() || !b.hasVar()) continue;
        for (Var h : b.heads) {
            if (atom(rep(h)).hasVar()) fromHeads.push_back(Edge(rep(h), id));
        }
    }
    for (Var a = 1; a != prg_.numAtoms(); ++a) {
        if (atom(a).eq() || !atom(a).hasVar()) continue;
        for (uint32 id : preds(a)) {
            if (body(bodyRep(id)).hasVar()) fromPreds.push_back(Edge(a, bodyRep(id)));
        }
    }
    for (std::vector<Edge>* v : {&fromHeads, &fromPreds}) {
        std::sort(v->begin(), v->end());
        v->erase(std::unique(v->begin(), v->end()), v->end());
    }
    return fromHeads == fromPreds;
}
#endif

bool Preprocessor::classifyProgram(uint32& stop) {
    VarVec& supp = prg_.initialSupp_;
    uint32 visits = 0;
    for (uint32 i = 0; i != supp.size() && ok_; ++i) {
        const uint32 start = supp[i];
        if (body(start).ignore()) {
            body(start).clearLiteral();
            continue;
        }
        if (body(start).visited()) continue;
        queue_.clear();
        queue_.push_back(start);
        for (uint32 q = 0; q != queue_.size() && ok_; ++q) {
            throwIfInterrupted(++visits);
            const uint32 id = queue_[q];
            if (body(id).visited()) continue;
            const uint32 d = addBodyVar(id);
            PrgBodyNode& b = body(id);
            for (uint32 j = 0; j < b.heads.size() && ok_; ++j) {
                const Var h = b.heads[j];
                const Var f = addAtomVar(h, id);
                if (f != h) {
                    atom(h).clearValue();
                    atom(h).clearLiteral();
                    nodeState_[d] |= headsChangedBit;
                }
                if (d != id) {
                    // h, not f: simplifyHeads of d moves h's pred entry to f.
                    body(d).heads.push_back(h);
                    nodeState_[f] |= recheckBit;
                }
            }
            if (b.hasVar()) litEntry(b.literal()) |= bodyUseBit;
            if (d != id) {
                b.heads.clear();
                b.clearValue();
                b.clearLiteral();
                b.setIgnore(true);
                nodeState_[d] |= headsChangedBit;
                ++prg_.stats_.eqBodies;
            }
        }
    }
    return ok_ && simplifyClassifiedProgram(stop);
}

// Gives body id its literal, or merges it into an equal body; returns the
// identifier of the body that now stands for it.
uint32 Preprocessor::addBodyVar(uint32 id) {
    PrgBodyNode& b = body(id);
    uint32& st = nodeState_[id];
    b.setVisited(true);
    b.clearLiteral();
    const bool complete = (st & counterMask) == b.size();
    const bool changed = (st & resimplifyBit) != 0;
    uint32 oldHash = 0, newHash = 0;
    if (changed && !simplifyBody(id, oldHash, newHash)) ok_ = false;
    if ((st & headsChangedBit) != 0 || (pass_ == 1 && b.heads.size() > 1)) {
        if (!simplifyHeads(id)) ok_ = false;
        st &= ~headsChangedBit;
        if (b.heads.empty() && b.value() == value_free) b.setIgnore(true);
    }
    if (b.ignore()) return id;
    if (changed) {
        prg_.bodyIndex_.remove(oldHash, id);
        const uint32 eq = findEqBody(id, newHash);
        if (eq != BodyIndex::none) {
            mergeBodies(id, eq);
            return eq;
        }
        prg_.bodyIndex_.insert(newHash, id);
        if (!backprop_ || b.value() == value_free) st &= ~resimplifyBit;
    }
    if (!complete || b.size() > 1) {
        b.setLiteral(b.size() == 0 ? posLit(sentVar) : newBodyLit(b));
        if (!complete) st |= resimplifyBit;
        return id;
    }
    if (b.size() == 0) {
        b.setLiteral(posLit(sentVar));
        return id;
    }
    // One goal: the body is its goal.
    const Literal g = b.goal(0);
    if (!atom(rep(g.var())).hasVar()) {
        b.setLiteral(newBodyLit(b));
        st |= resimplifyBit;
        return id;
    }
    const Literal x = solverLit(g);
    b.setLiteral(x);
    const uint32 e = x.var() != sentVar ? litEntry(x) : noAtom;
    const Var a = !g.sign() ? rep(g.var()) : (e < noAtom ? Var(e >> 1) : Var(0));
    if (a != 0 && preds(a).size() == 1 && preds(a)[0] != id && allowMerge(id, preds(a)[0])) {
        const uint32 other = preds(a)[0];
        mergeBodies(id, other);
        return other;
    }
    ++prg_.stats_.eqOther;
    prg_.vars_.setEq(x.var());
    return id;
}

// Body id, whose only goal makes it equivalent to the only body of an atom,
// may become that body when both have the same literal, compatible types and
// id does not have fewer positive goals. Otherwise their values are combined.
bool Preprocessor::allowMerge(uint32 id, uint32 other) {
    PrgBodyNode& b = body(id);
    PrgBodyNode& o = body(other);
    if (o.ignore() || !o.hasVar() || o.literal() != b.literal()) return false;
    const bool choiceB = b.type() == PrgBodyNode::choiceBody;
    const bool choiceO = o.type() == PrgBodyNode::choiceBody;
    if ((b.type() == o.type() || (!choiceB && !choiceO)) && b.posSize() >= o.posSize()) return true;
    if (!mergeValues(b, o)) ok_ = false;
    if (o.value() == value_false) {
        dropHeads(id);
        dropHeads(other);
    }
    return false;
}

uint32 Preprocessor::findEqBody(uint32 id, uint32 hash) {
    return prg_.bodyIndex_.find(hash, [&](uint32 cand) {
        return cand != id && !body(cand).ignore() && equalBodies(body(id), body(cand));
    });
}

bool Preprocessor::equalBodies(const PrgBodyNode& a, const PrgBodyNode& b) {
    if (a.rtype() != b.rtype() || a.size() != b.size() || a.posSize() != b.posSize() ||
        a.bound() != b.bound()) {
        return false;
    }
    if (a.type() == PrgBodyNode::weightBody) {
        // Same goals with the same weights, in any order.
        WeightLitVec x, y;
        for (uint32 i = 0; i != a.size(); ++i) {
            x.push_back(WeightLiteral{a.goal(i), a.weight(i)});
            y.push_back(WeightLiteral{b.goal(i), b.weight(i)});
        }
        const auto less = [](const WeightLiteral& l, const WeightLiteral& r) {
            return l.lit < r.lit || (l.lit == r.lit && l.weight < r.weight);
        };
        std::sort(x.begin(), x.end(), less);
        std::sort(y.begin(), y.end(), less);
        for (uint32 i = 0; i != x.size(); ++i) {
            if (x[i].lit != y[i].lit || x[i].weight != y[i].weight) return false;
        }
        return true;
    }
    RuleState& rs = prg_.ruleState_;
    for (uint32 i = 0; i != a.size(); ++i) rs.set(a.goal(i).var(), RuleState::litFlag(a.goal(i)));
    bool equal = true;
    for (uint32 i = 0; i != b.size() && equal; ++i) equal = rs.inBody(b.goal(i));
    for (uint32 i = 0; i != a.size(); ++i) rs.clear(a.goal(i).var());
    return equal;
}

// Body id becomes an alias of body eqId.
void Preprocessor::mergeBodies(uint32 id, uint32 eqId) {
    if (isPending(id) || isPending(eqId)) flushAllPreds();
    PrgBodyNode& b = body(id);
    PrgBodyNode& e = body(eqId);
    b.setEq(true);
    b.setIgnore(true);
    b.setId(eqId);
    if (!mergeValues(b, e)) ok_ = false;
    if (e.value() == value_false) {
        dropHeads(id);
        dropHeads(eqId);
    } else if (e.visited()) {
        b.setLiteral(e.literal()); // its heads are handed to e by the caller
    } else {
        for (Var h : b.heads) {
            e.heads.push_back(h);
            nodeState_[h] |= recheckBit;
        }
        b.heads.clear();
        nodeState_[eqId] |= headsChangedBit;
        // e has the goals of a body that is complete and supported: so is e.
        queue_.push_back(eqId);
    }
}

// Gives atom id its literal from body bodyId (a body of id that was just
// given its literal); returns the representative of id.
Var Preprocessor::addAtomVar(Var id, uint32 bodyId) {
    uint32& st = nodeState_[id];
    if (id < prg_.startAtom()) {
        // An atom of an earlier step keeps its literal; the bodies it
        // supports were counted at the start of the pass.
        st |= reachedBit;
        return id;
    }
    PrgBodyNode& b = body(bodyId);
    PrgAtomNode& a = atom(id);
    if ((st & reachedBit) != 0) {
        if (b.hasVar() && (litEntry(b.literal()) & bodyUseBit) != 0 && preds(id).size() > 1) {
            st |= recheckBit;
        }
        return rep(id);
    }
    st |= reachedBit;
    if (pass_ == 1) st |= recheckBit;
    if ((st & recheckBit) != 0) {
        if (!simplifyBodies(id)) ok_ = false;
        st &= ~recheckBit;
    }
    const bool bodyTrue = b.value() == value_true;
    const bool choice = b.type() == PrgBodyNode::choiceBody;
    if (choice || (!bodyTrue && preds(id).size() > 1)) {
        a.setLiteral(posLit(prg_.vars_.add(Var_t::atomVar)));
        st |= ownVarBit;
    } else {
        a.setLiteral(b.literal());
        ++prg_.stats_.eqOther;
        prg_.vars_.setEq(a.var());
        prg_.vars_.addType(a.var(), Var_t::atomVar);
    }
    if (bodyTrue) {
        a.setIgnore(true);
        if (!choice && !a.setValue(value_true)) ok_ = false;
    }
    Var r = id;
    uint32& e = litEntry(a.literal());
    if (e >= noAtom) {
        e = (id << 1) | (e & bodyUseBit);
    } else if ((e >> 1) != id && mayMerge(e >> 1, b)) {
        if (!prg_.mergeEqAtoms(id, e >> 1)) ok_ = false;
        r = rep(id);
    }
    visitDeps(id, r, true);
    visitDeps(id, r, false);
    return r;
}

// An atom that shares the literal of its only body b already has that
// literal as its completion; it may become an alias of the atom eq with the
// same literal unless eq has a variable of its own and b would become one of
// its rules: the clause of eq's supports would then contain eq's own literal
// and no longer force eq to have one of them. Only b = {eq} is safe: that
// rule needs its head and is dropped.
bool Preprocessor::mayMerge(Var eq, const PrgBodyNode& b) {
    if ((nodeState_[eq] & ownVarBit) == 0) return true;
    return b.size() == 1 && !b.goal(0).sign() && rep(b.goal(0).var()) == eq;
}

// Counts atom id as a reached goal of the bodies in its posDep (posDeps) or
// negDep list, queues the bodies that are now complete and supported, and
// hands the bodies on to the representative r when id was merged.
void Preprocessor::visitDeps(Var id, Var r, bool posDeps) {
    const ValueRep v = atom(r).value();
    const bool merged = r != id;
    const bool decided = v == value_true || v == value_false || merged;
    const bool moves =
        merged && v != value_true && v != value_false && (posDeps || v != value_weak_true);
    NodeList deps;
    deps.swap(posDeps ? atom(id).posDep : atom(id).negDep);
    uint32 j = 0;
    for (uint32 i = 0; i != deps.size(); ++i) {
        const uint32 d = deps[i];
        PrgBodyNode& b = body(d);
        if (b.ignore()) continue;
        uint32& st = nodeState_[d];
        if ((st & counterMask) != counterMask) ++st;
        const bool wasSupported = b.isSupported();
        const bool supported =
            wasSupported || (posDeps && v != value_false && b.onPosPredSupported(id));
        if ((st & counterMask) == b.size() && supported && !b.visited()) {
            queue_.push_back(d);
        } else if (supported && !wasSupported) {
            prg_.initialSupp_.push_back(d);
        }
        if (decided) st |= resimplifyBit;
        if (moves) {
            st |= headsChangedBit;
            addDep(r, posDeps, d);
        }
        deps[j++] = d;
    }
    deps.resize(j);
    if (decided || (!posDeps && v == value_weak_true)) deps.clear();
    deps.swap(posDeps ? atom(id).posDep : atom(id).negDep);
}

// Adds body bodyId to the posDep (pos) or negDep list of atom a unless it is
// already there. Merging hands the bodies of many atoms to one
// representative, and scanning its list at each hand-over is quadratic on a
// long chain of equivalent atoms: a list that grows long is mirrored in
// listed_, filled on its first addition in a pass. Within a pass, entries
// leave a list only when its atom is decided or merged, and such a list
// gets no further additions, so that the mirror never claims an entry that
// was removed and later needed again.
void Preprocessor::addDep(Var a, bool pos, uint32 bodyId) {
    const uint32 shortList = 16;
    NodeList& deps = pos ? atom(a).posDep : atom(a).negDep;
    const uint64 list = (uint64(a) << 1 | uint64(!pos)) << 32;
    const uint64 mirrored = list | BodyIndex::none;
    if (deps.size() < shortList && listed_.count(mirrored) == 0) {
        if (std::find(deps.begin(), deps.end(), bodyId) == deps.end()) deps.push_back(bodyId);
        return;
    }
    if (listed_.insert(mirrored).second) {
        for (uint32 d : deps) listed_.insert(list | d);
    }
    if (listed_.insert(list | bodyId).second) deps.push_back(bodyId);
}

bool Preprocessor::simplifyClassifiedProgram(uint32& stop) {
    ProgramBuilder& p = prg();
    const bool last = isLastPass();
    const uint32 computeStart = p.compute_.size();
    stop = p.numAtoms();
    p.initialSupp_.clear();
    for (uint32 id = 0; id != p.numBodies() && ok_; ++id) {
        throwIfInterrupted(id);
        PrgBodyNode& b = body(id);
        uint32& st = nodeState_[id];
        const bool visited = b.visited();
        b.setVisited(false);
        if (!visited || !b.hasVar()) {
            st &= ~counterMask;
            continue;
        }
        if ((st & resimplifyBit) != 0 && !resimplify(id)) return false;
        if ((st & headsChangedBit) != 0 && !simplifyHeads(id)) return false;
        if (!b.heads.empty() && b.value() == value_false) {
            dropHeads(id);
            if (!last) stop = 0;
        } else if (!b.heads.empty() && b.value() == value_true && b.var() != sentVar &&
                   b.size() == 0 && !last) {
            b.setLiteral(posLit(sentVar));
            stop = 0;
        } else if (b.heads.empty() && b.value() != value_false && !last) {
            if (litEntry(b.literal()) >= noAtom) stop = 0;
            b.clearLiteral();
            b.setIgnore(true);
        }
        if (backprop_ && !last && b.value() != value_free && (st & resimplifyBit) != 0 &&
            !b.ignore()) {
            const uint32 before = p.compute_.size();
            if (!backpropagate(id)) return false;
            if (p.compute_.size() != before) stop = 0;
        }
        if (b.isSupported() && !b.ignore()) p.initialSupp_.push_back(id);
        st &= ~(resimplifyBit | headsChangedBit | counterMask);
    }
    if (!ok_) return false;
    for (Var a = 1; a < p.numAtoms(); ++a) {
        throwIfInterrupted(a);
        PrgAtomNode& at = atom(a);
        uint32& st = nodeState_[a];
        if (at.eq() || a < p.startAtom()) {
            if (!at.eq() && (st & recheckBit) != 0 && !simplifyBodies(a)) return false;
            st &= ~(reachedBit | recheckBit | ownVarBit);
            continue;
        }
        if (!at.hasVar()) {
            // Not reached: no rule can support the atom.
            if (!last && at.value() != value_false) {
                if (!at.setValue(value_false)) return false;
                for (uint32 b : at.negDep) nodeState_[b] |= resimplifyBit;
            }
        } else {
            if ((st & recheckBit) != 0 && !simplifyBodies(a)) return false;
            if (backprop_ && !last) {
                const uint32 before = p.compute_.size();
                if (at.value() == value_false && preds(a).empty()) {
                    p.compute_.push_back(negLit(a));
                } else if (at.value() == value_weak_true && preds(a).size() == 1) {
                    PrgBodyNode& b = body(preds(a)[0]);
                    if (!b.setValue(value_weak_true) || !backpropagate(preds(a)[0])) return false;
                }
                if (p.compute_.size() != before) stop = std::min(stop, a);
            }
            if (!last && reclassify(a)) stop = std::min(stop, a);
        }
        st &= ~(reachedBit | recheckBit | ownVarBit);
    }
    return applyCompute(computeStart, true);
}

// True if the next pass would give atom a another literal: it now has a
// single body whose literal it does not share, or none at all.
bool Preprocessor::reclassify(Var a) {
    const PrgAtomNode& at = atom(a);
    if (preds(a).empty()) return at.value() != value_false;
    if (preds(a).size() != 1) return false;
    const PrgBodyNode& b = body(preds(a)[0]);
    return b.type() != PrgBodyNode::choiceBody && b.hasVar() && b.literal() != at.literal();
}

// ---------------------------------------------------------------------------
// Node simplification

bool Preprocessor::resimplify(uint32 id) {
    uint32 oldHash, newHash;
    const bool res = simplifyBody(id, oldHash, newHash);
    if (oldHash != newHash || body(id).ignore()) {
        prg_.bodyIndex_.remove(oldHash, id);
        if (!body(id).ignore()) prg_.bodyIndex_.insert(newHash, id);
    }
    return res;
}

void Preprocessor::makeBasic(PrgBodyNode& b) {
    if (!b.extended()) return;
    const bool supported = b.isSupported();
    b.ext()->~Extended();
    b.type_ = PrgBodyNode::basicBody;
    b.unsupp_ = supported ? 0 : static_cast<int32>(b.posSize_);
}

// Rewrites body id against the current values and equivalences. oldHash is
// the hash of its goals before, newHash after. False on a conflict.
bool Preprocessor::simplifyBody(uint32 id, uint32& oldHash, uint32& newHash) {
    PrgBodyNode& b = body(id);
    oldHash = newHash = 0;
    for (uint32 i = 0; i != b.size_; ++i) oldHash += hashLit(b.goal(i));
    const bool ext = b.extended();
    int64 bound = b.bound(), sum = b.sumWeights();
    bool isFalse = ext && sum < bound;
    goals_.clear();
    for (uint32 i = 0; i != b.size_ && !isFalse; ++i) {
        const Literal g0 = b.goal(i);
        const Literal g(rep(g0.var()), g0.sign());
        const int w = b.weight(i);
        const ValueRep v = atom(g.var()).value();
        if (v == value_true || v == value_false || (v == value_weak_true && g.sign())) {
            sum -= w;
            if (satisfiedBy(g, v)) {
                bound -= w;
            } else {
                isFalse = !ext || sum < bound;
            }
            continue;
        }
        if (g.var() != g0.var()) addDep(g.var(), !g.sign(), id);
        goals_.push_back(WeightLiteral{g, w});
    }
    // Goals with equal or complementary solver literals.
    if (varPos_.size() < prg_.vars_.size()) varPos_.resize(prg_.vars_.size(), 0);
    uint32 j = 0;
    for (uint32 i = 0; i != goals_.size() && !isFalse; ++i) {
        const Literal x =
            atom(goals_[i].lit.var()).hasVar() ? solverLit(goals_[i].lit) : negLit(sentVar);
        if (x.var() == sentVar) {
            goals_[j++] = goals_[i];
            continue;
        }
        uint32& pos = varPos_[x.var()];
        if (pos == 0) {
            pos = j + 1;
            goals_[j++] = goals_[i];
            continue;
        }
        WeightLiteral& other = goals_[pos - 1];
        if (solverLit(other.lit) == x) {
            if (ext) {
                if (b.type_ == PrgBodyNode::cardBody) b.type_ = PrgBodyNode::weightBody;
                other.weight = static_cast<int>(
                    std::min(int64(other.weight) + goals_[i].weight, int64(INT_MAX)));
            }
            continue;
        }
        goals_[j++] = goals_[i];
        isFalse = !ext || sum - std::min(other.weight, goals_[i].weight) < bound;
    }
    for (const WeightLiteral& x : goals_) {
        if (atom(x.lit.var()).hasVar()) {
            const Literal s = solverLit(x.lit);
            if (s.var() < varPos_.size()) varPos_[s.var()] = 0;
        }
    }
    goals_.resize(std::min(j, goals_.size()));
    if (!isFalse) {
        // Positive goals first, then the negative ones.
        std::stable_partition(goals_.begin(), goals_.end(),
                              [](const WeightLiteral& x) { return !x.lit.sign(); });
        b.size_ = goals_.size();
        b.posSize_ = 0;
        for (uint32 i = 0; i != goals_.size(); ++i) {
            b.goals()[i] = goals_[i].lit;
            b.posSize_ += !goals_[i].lit.sign();
            newHash += hashLit(goals_[i].lit);
        }
        if (ext) {
            b.ext()->bound = static_cast<int>(std::max(bound, int64(0)));
            b.ext()->sumWeights = 0;
            if (b.type_ == PrgBodyNode::weightBody) b.ext()->weights.resize(b.size_);
            for (uint32 i = 0; i != goals_.size(); ++i) {
                if (b.type_ == PrgBodyNode::weightBody) b.ext()->weights[i] = goals_[i].weight;
                b.ext()->sumWeights += goals_[i].weight;
            }
            if (bound <= 0) {
                b.size_ = b.posSize_ = 0;
                newHash = 0;
            }
            if (bound <= 0 || bound == b.ext()->sumWeights || b.size_ == 1) makeBasic(b);
        }
        if (b.size_ == 0 && !b.setValue(value_true)) return false;
        return true;
    }
    // The body can never hold.
    b.setIgnore(true);
    dropHeads(id);
    if (b.value() == value_true || b.value() == value_weak_true) return false;
    b.setValue(value_false);
    return true;
}

bool Preprocessor::simplifyHeads(uint32 id) {
    PrgBodyNode& b = body(id);
    RuleState& rs = prg_.ruleState_;
    for (uint32 i = 0; i != b.size_; ++i) rs.set(b.goal(i).var(), RuleState::litFlag(b.goal(i)));
    const auto weightOf = [&b](Literal g) {
        for (uint32 i = 0; i != b.size_; ++i) {
            if (b.goal(i) == g) return b.weight(i);
        }
        return 0;
    };
    const bool choice = b.type() == PrgBodyNode::choiceBody;
    const int64 sum = b.sumWeights(), bound = b.bound();
    bool isFalse = false;
    uint32 j = 0;
    for (uint32 i = 0; i != b.heads.size(); ++i) {
        const Var h0 = b.heads[i];
        const Var h = rep(h0);
        const uint8 s = rs[h];
        if ((s & RuleState::headFlag) != 0) {
            if (h != h0) removePred(h0, id);
            continue; // repeated: the first occurrence keeps its pred entry
        }
        bool drop = choice && (s & (RuleState::posFlag | RuleState::negFlag)) != 0;
        if (!choice && (s & RuleState::posFlag) != 0) drop = bound > sum - weightOf(posLit(h));
        if (drop) {
            removePred(h0, id);
            if (h != h0) removePred(h, id);
            continue;
        }
        if (h != h0) {
            removePred(h0, id);
            // h0 took the body's literal, which h already had: as a rule of
            // h the body reads h :- h and supports nothing, and counting it
            // would void h's own support clause.
            if (b.hasVar() && b.literal() == atom(h).literal()) continue;
            preds(h).push_back(id);
            nodeState_[h] |= recheckBit;
        }
        rs.set(h, RuleState::headFlag);
        b.heads[j++] = h;
        if (!choice && (s & RuleState::negFlag) != 0 && bound > sum - weightOf(negLit(h))) {
            isFalse = true;
        }
    }
    b.heads.resize(j);
    for (Var h : b.heads) rs.clear(h);
    for (uint32 i = 0; i != b.size_; ++i) rs.clear(b.goal(i).var());
    if (isFalse) {
        dropHeads(id);
        return b.setValue(value_false);
    }
    if (b.type() == PrgBodyNode::basicBody && b.value() == value_true) {
        for (Var h : b.heads) {
            if (!atom(h).setValue(value_true)) return false;
        }
    }
    return true;
}

// Removes false, ignored and repeated bodies from the preds of atom a (a
// merged body is replaced by the body it was merged into). False if a must
// be true but has no rule left.
bool Preprocessor::simplifyBodies(Var a) {
    NodeList& preds = this->preds(a);
    uint32 j = 0;
    for (uint32 i = 0; i != preds.size(); ++i) {
        const uint32 id = bodyRep(preds[i]);
        const PrgBodyNode& b = body(id);
        if ((b.ignore() && !b.eq()) || b.value() == value_false) continue;
        preds[j++] = id;
    }
    preds.resize(j);
    std::sort(preds.begin(), preds.end());
    preds.erase(std::unique(preds.begin(), preds.end()), preds.end());
    const ValueRep v = atom(a).value();
    return !preds.empty() || (v != value_true && v != value_weak_true);
}

// ---------------------------------------------------------------------------
// Backpropagation

// Atom a takes value v; a new value is recorded as a compute literal.
bool Preprocessor::propagateValue(Var a, ValueRep v) {
    a = rep(a);
    const ValueRep cur = atom(a).value();
    if (cur == v || (v == value_weak_true && cur == value_true)) return true;
    if (!atom(a).setValue(v)) return false;
    prg_.compute_.push_back(Literal(a, v == value_false));
    return true;
}

// Pushes the value of body id to the goals it decides.
bool Preprocessor::backpropagate(uint32 id) {
    PrgBodyNode& b = body(id);
    const ValueRep v = b.value();
    const bool holds = v != value_false;
    // The value of a goal's atom that makes the goal true (want) or false.
    const auto force = [&](Literal g, bool want) {
        return propagateValue(g.var(), want != g.sign()
                                           ? (v == value_true ? value_true : value_weak_true)
                                           : value_false);
    };
    bool ok = true;
    if (!b.extended()) {
        if (b.size() == 1) {
            ok = force(b.goal(0), holds);
        } else if (holds) {
            for (uint32 i = 0; i != b.size() && ok; ++i) ok = force(b.goal(i), true);
        }
    } else if (b.type() == PrgBodyNode::cardBody) {
        if (!holds && b.bound() == 1) {
            for (uint32 i = 0; i != b.size() && ok; ++i) ok = force(b.goal(i), false);
        }
    } else {
        const int64 sum = b.sumWeights(), bound = b.bound();
        for (uint32 i = 0; i != b.size() && ok; ++i) {
            const int64 w = b.weight(i);
            if (!holds && w >= bound) {
                ok = force(b.goal(i), false);
            } else if (holds && sum - w < bound) {
                ok = force(b.goal(i), true);
            }
        }
    }
    return ok;
}

} // namespace Brelt
