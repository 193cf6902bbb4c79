#ifndef BRELT_PREPROCESSOR_H
#define BRELT_PREPROCESSOR_H

// Equivalence preprocessing of logic programs, run by the program builder
// between reading and translation.

#include "program_builder.h"

#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Brelt {

// Gives solver literals to the nodes of a program graph.
//
// Both forms walk the graph from the bodies that are supported without any
// positive atom and give a literal to every atom and body that can be
// supported at all; everything never reached is false and gets no
// variable. The full form (preprocessEq) repeats the walk and meanwhile
// simplifies bodies against the values and equivalences found so far,
// merges equal bodies, lets an atom share the literal of its only body and a
// body the literal of its only goal, merges atoms with equal literals and,
// with backpropagation, pushes the values of bodies to their goals.
//
// Every pass assigns all literals anew. A pass that changes the graph in a
// way that invalidates literals it already gave out requests another pass;
// the last allowed pass makes no such change, so its literals are final.
// A pass stopped halfway leaves no usable graph: an interruption, looked at
// per pass and every few thousand nodes, throws Interrupted.
class Preprocessor {
public:
    Preprocessor(ProgramBuilder& prg, bool backprop);
    ~Preprocessor();
    Preprocessor(const Preprocessor&) = delete;
    Preprocessor& operator=(const Preprocessor&) = delete;

    // False if the program has no answer set.
    bool preprocessSimple();
    // At most maxPass passes (UINT32_MAX: until nothing changes).
    bool preprocessEq(uint32 maxPass);

private:
    ProgramBuilder& prg() { return prg_; }
    PrgAtomNode& atom(Var a) { return prg_.atoms_[a]; }
    PrgBodyNode& body(uint32 b) { return *prg_.bodies_[b]; }
    Var rep(Var a) { return prg_.getEqAtom(a); }
    // The end of a body's eq chain.
    uint32 bodyRep(uint32 id);
    // The solver literal of a goal: its atom's literal, complemented for a
    // negative goal.
    Literal solverLit(Literal goal);
    uint32& litEntry(Literal p);
    Literal newBodyLit(const PrgBodyNode& b);
    bool isLastPass() const { return pass_ == maxPass_; }

    bool applyCompute(uint32 from, bool markBodies);
    bool applyComputeLits(uint32 from, bool markBodies);
    void dropChoiceHeads();
    void updatePreviouslyDefinedAtoms(bool eqForm);
    bool classifyProgram(uint32& stop);
    bool simplifyClassifiedProgram(uint32& stop);
    uint32 addBodyVar(uint32 id);
    Var addAtomVar(Var id, uint32 bodyId);
    bool mayMerge(Var eq, const PrgBodyNode& b);
    void visitDeps(Var id, Var r, bool posDeps);
    void addDep(Var a, bool pos, uint32 bodyId);
    void mergeBodies(uint32 id, uint32 eqId);
    bool allowMerge(uint32 id, uint32 other);
    uint32 findEqBody(uint32 id, uint32 hash);
    bool equalBodies(const PrgBodyNode& a, const PrgBodyNode& b);
    void dropHeads(uint32 id);
    bool resimplify(uint32 id);
    bool simplifyBody(uint32 id, uint32& oldHash, uint32& newHash);
    bool simplifyHeads(uint32 id);
    bool simplifyBodies(Var a);
    bool backpropagate(uint32 id);
    bool propagateValue(Var a, ValueRep v);
    bool reclassify(Var a);
    void makeBasic(PrgBodyNode& b);
    void removePred(Var a, uint32 bodyId);
    // The bodies of a's rules, after the removals that wait for a.
    NodeList& preds(Var a);
    void flushPreds(Var a);
    void flushAllPreds();
    uint8& atomPending(Var a);
    bool isPending(uint32 bodyId) const;
#ifndef NDEBUG
    // Each body with a variable is in the preds of each of its heads, and
    // each pred of an atom has the atom as head, through the representatives.
    bool predsMirrorHeads();
#endif

    ProgramBuilder& prg_;
    VarVec queue_;                          // bodies to visit, taken from the front
    vek_lib::pod_vector<uint32> nodeState_; // marks per body and per atom identifier
    vek_lib::pod_vector<uint32> litToAtom_; // per literal index: first atom with it, body use
    vek_lib::pod_vector<uint32> varPos_;    // scratch of simplifyBody, one entry per variable
    WeightLitVec goals_;                    // scratch of simplifyBody
    std::unordered_set<uint64> listed_;     // (list, body) pairs of the long lists of addDep
    Var falseVar_;                          // shared by the false bodies
    uint32 pass_;
    uint32 maxPass_;
    bool ok_;
    bool backprop_;

    // Removals from preds that wait until the list is read (removePred).
    std::unordered_map<Var, VarVec> pendingPreds_; // per atom: bodies to remove
    vek_lib::pod_vector<uint8> atomPending_;       // per atom: 1 if it has bodies there
    vek_lib::pod_vector<uint32> bodyPending_;      // per body: how many atoms wait for it
    // (choice body, head) pairs whose head the compute statement made false.
    std::vector<std::pair<uint32, Var>> choiceDrops_;
};

} // namespace Brelt

#endif
