#ifndef BRELT_UNFOUNDED_CHECK_H
#define BRELT_UNFOUNDED_CHECK_H

// The unfounded-set check of logic programs with positive loops.

#include "clause.h"

#include <memory>
#include <vector>

namespace Brelt {

class ProgramBuilder;
class PrgBodyNode;
class PrgNode;

// The completion of a program only demands that every true atom has a true
// body; atoms of a positive loop may still support each other. This post
// propagator falsifies such unfounded sets.
//
// It keeps its own copy of the program's non-trivial strongly connected
// components: a node per atom of such a component and per body connected to
// one. Every atom has a source: a body that can derive it without going
// through the atom itself. A source is valid while the body is not false and
// every positive body atom of the body's component has a valid source (for
// cardinality and weight bodies: enough weight of such atoms and of the
// other literals). Sources are not restored on backtracking: an atom keeps
// pointing to its last source, and when that body becomes false the atom is
// examined again. Only atoms that lost their source are examined, and new
// sources are looked for only inside the atom's component; the atoms for
// which none is found form an unfounded set and are made false, justified
// by the false bodies that could have supported the set from outside.
//
// Everything runs on explicit queues: a loop through any number of atoms
// needs no recursion. The queues and reason buffers are members, so
// propagation allocates nothing once they have grown.
class DefaultUnfoundedCheck : public PostPropagator {
public:
    // What is learnt for an unfounded set U, justified by its reason R (the
    // false bodies that could support U from outside):
    //   common_reason    R computed once; a clause R v ~a for each atom a of U
    //   distinct_reason  a reason and a clause computed for each atom of U
    //   shared_reason    R computed once; one loop formula for all of U when
    //                    the clause would have more than three literals,
    //                    otherwise clauses as with common_reason
    //   only_reason      nothing learnt: the check is the atom's antecedent
    //                    and keeps R per variable
    enum ReasonStrategy {
        common_reason = 0,
        distinct_reason = 1,
        shared_reason = 2,
        only_reason = 3
    };

    explicit DefaultUnfoundedCheck(ReasonStrategy r = common_reason);

    // Remembers the solver whose assignment the check reads.
    void startInit(Solver& s);
    // Builds the check's graph from the components that the SCC computation
    // left in prg (sccAtoms: their atoms), watches the bodies in the solver
    // and computes the first sources. Atoms that no source can derive are
    // made false at decision level 0; false if that contradicts the
    // assignment. Called once, at decision level 0, while the program's
    // constraints are added. An interruption, looked at every few thousand
    // nodes, throws Interrupted and leaves a check that can only be destroyed.
    bool endInit(ProgramBuilder& prg, const VarVec& sccAtoms);
    // Destroys the graph and forgets all queued work.
    void clear();

    uint32 numAtomNodes() const { return static_cast<uint32>(atoms_.size()); }
    uint32 numBodyNodes() const { return static_cast<uint32>(bodies_.size()); }

    // A body became false, or a literal watched for a body node changed.
    PropResult propagate(const Literal& p, uint32& data, Solver& s) override;
    // Only with only_reason: the stored reason of the falsified atom p.
    void reason(const Literal& p, LitVec& out) override;
    uint32 priority() const override { return 50; }
    // Finds and falsifies unfounded sets until there are none; it propagates
    // each falsified atom itself, so one call reaches the fixpoint.
    bool propagateFixpoint(Solver& s) override { return propagate(s); }
    void reset() override;
    bool propagate(Solver& s) override;

    class UfsBodyNode;
    class UfsAtomNode;

protected:
    ~DefaultUnfoundedCheck() override;

private:
    struct UfsNode;
    class UfsNormal;
    class UfsAggregate;
    struct InitScratch;
    struct Watch {
        UfsBodyNode* node;
        uint32 data;
    };
    // An external element of an aggregate that became false while it was
    // counted.
    struct LostElement {
        UfsAggregate* node;
        uint32 index;
    };
    // A FIFO queue over a reused vector: elements [head, end) are queued.
    template <class T> struct Queue {
        vek_lib::pod_vector<T> items;
        uint32 head = 0;
        bool empty() const { return head == items.size(); }
        T front() const { return items[head]; }
        void push(T x) { items.push_back(x); }
        void pop() {
            if (++head == items.size()) clear();
        }
        void clear() {
            items.clear();
            head = 0;
        }
    };
    // Bump allocation of nodes and node lists, all released together.
    class Arena {
    public:
        void* allocate(size_t bytes);
        template <class T> T** list(const std::vector<T*>& v);
        void clear();

    private:
        std::vector<std::unique_ptr<char[]>> chunks_;
        size_t used_ = 0, size_ = 0;
    };

    // Construction.
    uint32 addBody(ProgramBuilder& prg, PrgBodyNode& b, InitScratch& x);
    UfsAtomNode* nodeOf(const PrgNode& atom) const;
    void addWatch(Literal p, UfsBodyNode* n, uint32 data);

    // Sources.
    void setSource(UfsBodyNode* b, UfsAtomNode* a);
    void invalidateHeads(UfsBodyNode* b);
    void countOutLostElements();
    void propagateSource(bool enqueueAll);
    bool findSource(UfsAtomNode* head);
    bool findUnfoundedSet();
    void enqueueUfs(UfsAtomNode* a);
    bool propagateFront();

    // Reasons and loop nogoods.
    bool assertAtom(Literal a);
    void computeReason();
    void addReasonLit(Literal p, const UfsBodyNode* b);
    void createLoopFormula();
    bool isFalse(Literal p) const;

    vek_lib::pod_vector<UfsAtomNode*> atoms_;
    vek_lib::pod_vector<UfsBodyNode*> bodies_;
    vek_lib::pod_vector<UfsBodyNode*> invalidBodies_;
    vek_lib::pod_vector<LostElement> lostElements_;
    vek_lib::pod_vector<Watch> watches_;
    vek_lib::pod_vector<UfsAtomNode*> sourceQueue_;
    Queue<UfsAtomNode*> pending_; // atoms that lost their source; flag A marks them
    Queue<UfsAtomNode*> ufs_;     // unfounded-set candidates; flag B marks them
    vek_lib::pod_vector<UfsAtomNode*> rest_;
    vek_lib::pod_vector<UfsBodyNode*> pickedBodies_;
    LitVec markedLits_;
    LitVec loopAtoms_; // atoms forced false for one shared loop formula
    Solver* solver_;
    std::vector<LitVec> reasons_; // only_reason: reasons_[v - 1] for variable v
    ClauseCreator creator_;
    Arena arena_;
    ReasonStrategy strategy_;
    bool reasonForm_; // the creator holds true literals (an antecedent), not a clause
};

} // namespace Brelt

#endif
