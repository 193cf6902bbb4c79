// The strongly connected components of a program's positive dependency
// graph, by Tarjan's algorithm with explicit stacks. They are computed during
// the translation, since they decide whether the program is tight and which
// nodes the unfounded-set check watches.

#include "dependency_graph.h"

#include "interrupt.h"

#include <algorithm>

namespace Brelt {

ProgramBuilder::CycleChecker::CycleChecker(ProgramBuilder& prg, bool active)
    : prg_(prg), active_(active) {
    if (!active_) return;
    // Counting sorts of the (body, atom) edges by body and then of the
    // (representative atom, body) edges by atom. An edge into a body that
    // supports no atom is left out: such a body closes no loop and adds
    // nothing to a low value, and the search finds it trivial from its own
    // start, so the components and their order stay the same. In a large
    // program most bodies are of this kind (integrity constraints).
    headStart_.resize(prg.numBodies() + 2, 0);
    forEachHeadEdge([this](uint32 b, Var) { ++headStart_[b + 2]; });
    for (uint32 b = 2; b < headStart_.size(); ++b) headStart_[b] += headStart_[b - 1];
    headAtoms_.resize(headStart_.back());
    forEachHeadEdge([this](uint32 b, Var a) { headAtoms_[headStart_[b + 1]++] = a; });
    posStart_.resize(prg.numAtoms() + 2, 0);
    forEachPosEdge([this](Var a, uint32) { ++posStart_[a + 2]; });
    for (uint32 a = 2; a < posStart_.size(); ++a) posStart_[a] += posStart_[a - 1];
    posBodies_.resize(posStart_.back());
    forEachPosEdge([this](Var a, uint32 b) { posBodies_[posStart_[a + 1]++] = b; });
}

// The edges atom -> body come from the positive goals of the bodies with a
// successor (their ranges in headStart_ are complete).
template <class AtomToBody> void ProgramBuilder::CycleChecker::forEachPosEdge(AtomToBody f) const {
    for (uint32 b = 0; b != prg_.numBodies(); ++b) {
        throwIfInterrupted(b);
        if (headStart_[b] == headStart_[b + 1]) continue;
        const PrgBodyNode& body = *prg_.getBody(b);
        for (uint32 i = 0; i != body.size(); ++i) {
            if (!body.goal(i).sign()) f(prg_.getEqAtom(body.goal(i).var()), b);
        }
    }
}

// The edges body -> atom come from the atoms' predecessor lists: the
// support clauses are built from the same lists, so every body that may
// support an atom is an edge.
template <class BodyToAtom> void ProgramBuilder::CycleChecker::forEachHeadEdge(BodyToAtom f) const {
    for (Var a = 1; a < prg_.numAtoms(); ++a) {
        throwIfInterrupted(a);
        const PrgAtomNode& atom = *prg_.getAtom(a);
        if (atom.eq() || !inGraph(atom)) continue;
        for (uint32 id : atom.preds) {
            while (prg_.getBody(id)->eq()) id = prg_.getBody(id)->id();
            if (inGraph(*prg_.getBody(id))) f(id, a);
        }
    }
}

PrgNode* ProgramBuilder::CycleChecker::nodeOf(NodeRef n) const {
    return n.isBody ? static_cast<PrgNode*>(prg_.getBody(n.id)) : prg_.getAtom(n.id);
}

bool ProgramBuilder::CycleChecker::successor(NodeRef n, uint32 i, NodeRef& out) const {
    if (n.isBody) {
        if (headStart_[n.id] + i >= headStart_[n.id + 1]) return false;
        out = NodeRef{headAtoms_[headStart_[n.id] + i], false};
        return true;
    }
    if (posStart_[n.id] + i >= posStart_[n.id + 1]) return false;
    out = NodeRef{posBodies_[posStart_[n.id] + i], true};
    return true;
}

void ProgramBuilder::CycleChecker::visitDfs(uint32 id, bool isBody) {
    const NodeRef start{id, isBody};
    if (!active_ || !inGraph(*nodeOf(start)) || nodeOf(start)->visited()) return;
    calls_.push_back(Call{start, 0, 0});
    for (uint32 steps = 1; !calls_.empty(); ++steps) {
        throwIfInterrupted(steps);
        Call c = calls_.back();
        calls_.pop_back();
        PrgNode* n = nodeOf(c.node);
        if (!n->visited()) {
            nodes_.push_back(c.node);
            n->setId(nextIndex_);
            n->setVisited(true);
            c.low = nextIndex_++;
        }
        bool descended = false;
        NodeRef s;
        for (; successor(c.node, c.next, s); ++c.next) {
            PrgNode* sn = nodeOf(s);
            if (!inGraph(*sn)) continue;
            if (!sn->visited()) {
                // Resume n at this successor once it is done: its id then
                // lowers n's low value.
                calls_.push_back(c);
                calls_.push_back(Call{s, 0, 0});
                descended = true;
                break;
            }
            c.low = std::min(c.low, sn->id());
        }
        if (descended) continue;
        if (c.low < n->id()) {
            n->setId(c.low);
            continue;
        }
        // n is the root of a component.
        if (nodes_.back().id == c.node.id && nodes_.back().isBody == c.node.isBody) {
            n->setId(finished);
            nodes_.pop_back();
            continue;
        }
        NodeRef x;
        do {
            x = nodes_.back();
            nodes_.pop_back();
            PrgNode* xn = nodeOf(x);
            xn->setId(finished);
            xn->setScc(sccs_);
            if (!x.isBody) sccAtoms_.push_back(x.id);
        } while (x.id != c.node.id || x.isBody != c.node.isBody);
        ++sccs_;
    }
}

} // namespace Brelt
