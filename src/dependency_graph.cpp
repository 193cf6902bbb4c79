#include "dependency_graph.h"

#include <algorithm>

namespace Brelt {

PrgNode* ProgramBuilder::CycleChecker::nodeOf(NodeRef n) const {
    return n.isBody ? static_cast<PrgNode*>(prg_.getBody(n.id)) : prg_.getAtom(n.id);
}

bool ProgramBuilder::CycleChecker::successor(NodeRef n, uint32 i, NodeRef& out) const {
    const VarVec& succ = n.isBody ? prg_.getBody(n.id)->heads : prg_.getAtom(n.id)->posDep;
    if (i >= succ.size()) return false;
    out = NodeRef{succ[i], !n.isBody};
    return true;
}

void ProgramBuilder::CycleChecker::visitDfs(uint32 id, bool isBody) {
    const NodeRef start{id, isBody};
    if (!active_ || !inGraph(*nodeOf(start)) || nodeOf(start)->visited()) return;
    calls_.push_back(Call{start, 0, 0});
    while (!calls_.empty()) {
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
