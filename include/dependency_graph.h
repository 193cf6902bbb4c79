#ifndef BRELT_DEPENDENCY_GRAPH_H
#define BRELT_DEPENDENCY_GRAPH_H

// The strongly connected components of a program's positive dependency
// graph, which the translation and the unfounded-set check need.

#include "program_builder.h"

namespace Brelt {

// The strongly connected components of a program's positive dependency
// graph: an edge leads from an atom to each body in which it occurs
// positively, through the atoms' representatives, so that merged atoms
// cannot hide a loop, and from a body to each atom that lists it (or a body
// merged into it) as a predecessor. Nodes without a variable and ignored
// nodes are left out.
//
// Tarjan's algorithm with explicit stacks, so that a loop through hundreds
// of thousands of atoms needs no deep recursion. A node's id is its
// depth-first index while it is open and finished once its component is
// complete; the nodes of non-trivial components receive their component
// number as scc, all others keep noScc. An interruption, looked at every few
// thousand nodes, throws Interrupted and leaves the ids half assigned.
class ProgramBuilder::CycleChecker {
public:
    static constexpr uint32 finished = 0x3fffffff;

    CycleChecker(ProgramBuilder& prg, bool active);

    bool active() const { return active_; }
    // Visits every node reachable from the body or atom with this identifier
    // that was not visited before.
    void visitDfs(uint32 id, bool isBody);
    uint32 sccs() const { return sccs_; }
    // The atoms of the non-trivial components, component by component.
    const VarVec& sccAtoms() const { return sccAtoms_; }

private:
    // A node on a stack: a body or atom identifier and which of the two.
    struct NodeRef {
        uint32 id;
        bool isBody;
    };
    struct Call {
        NodeRef node;
        uint32 low;  // smallest depth-first index reachable so far
        uint32 next; // position of the next successor to look at
    };
    PrgNode* nodeOf(NodeRef n) const;
    // The successor at position i of n, or false past the last one.
    bool successor(NodeRef n, uint32 i, NodeRef& out) const;
    bool inGraph(const PrgNode& n) const { return n.hasVar() && !n.ignore(); }
    template <class AtomToBody> void forEachPosEdge(AtomToBody f) const;
    template <class BodyToAtom> void forEachHeadEdge(BodyToAtom f) const;

    ProgramBuilder& prg_;
    // The bodies in which atom a occurs positively, through its
    // representative: posBodies_[posStart_[a], posStart_[a + 1]).
    VarVec posStart_;
    VarVec posBodies_;
    // The atoms that body b may support: headAtoms_[headStart_[b], headStart_[b + 1]).
    VarVec headStart_;
    VarVec headAtoms_;
    vek_lib::pod_vector<NodeRef> nodes_; // visited nodes of open components
    vek_lib::pod_vector<Call> calls_;
    VarVec sccAtoms_;
    uint32 nextIndex_ = 1;
    uint32 sccs_ = 0;
    bool active_;
};

} // namespace Brelt

#endif
