#ifndef BRELT_SATELITE_H
#define BRELT_SATELITE_H

// SAT preprocessing of clause sets: the interface the solver feeds with its
// static clauses, and SatElite.

#include "solver_types.h"
#include "vek_lib/indexed_priority_queue.h"

#include <utility>

namespace Brelt {

// Simplifies the static clauses of a problem before the search. While one is
// installed in the solver's strategies, every static clause goes to addClause;
// preprocess hands the surviving clauses back to the solver.
class SatPreprocessor {
public:
    enum State { progStart = 0, progIter = 1, progIterDone = 2, progDone = 3, progStopped = 4 };
    typedef void (*ProgressCallback)(State, uint32);

    SatPreprocessor() : solver(nullptr), progress(nullptr) {}
    SatPreprocessor(const SatPreprocessor&) = delete;
    SatPreprocessor& operator=(const SatPreprocessor&) = delete;
    virtual ~SatPreprocessor();
    virtual bool addClause(const LitVec& lits) = 0;
    virtual bool preprocess() = 0;
    virtual void extendModel(Assignment& a) = 0;
    virtual void clearModel() = 0;
    virtual bool hasSymModel() const = 0;
    virtual void setEnumerate(bool b) = 0;

    void setSolver(Solver* s) { solver = s; }
    void setProgressCallback(ProgressCallback cb) { progress = cb; }

protected:
    Solver* solver;
    ProgressCallback progress;
};

// Clause-set preprocessing in the style of SatELite: removes clauses that
// are satisfied at the top level or subsumed by another clause, strengthens
// clauses by self-subsuming resolution, and eliminates variables by clause
// distribution when this does not increase the number of clauses. With the
// solver's elimGrow > 0, rounds that allow a growing number of extra clauses
// per elimination follow that fixpoint; with its elimGates, a variable
// defined by an AND gate or an equivalence needs fewer resolvents. Such
// eliminations make no resolvent longer than maxGrownResolvent literals.
//
// An eliminated variable keeps the clauses it was removed with; extendModel
// gives it a value in every model and, when no removed clause forces it,
// enumerates both values on request (symmetric models).
class SatElite : public SatPreprocessor {
public:
    explicit SatElite(Solver* s = nullptr);
    ~SatElite() override;

    bool addClause(const LitVec& lits) override;
    // Simplifies the collected clauses and hands the survivors to the solver.
    // False only if the clause set became unsatisfiable at the top level.
    bool preprocess() override;
    // Gives every eliminated variable a value consistent with its removed
    // clauses. Repeated calls while hasSymModel() holds enumerate, depth
    // first, every combination of the unconstrained eliminated variables.
    void extendModel(Assignment& a) override;
    void clearModel() override;
    bool hasSymModel() const override;
    // With enumeration, variables occurring with one sign only are kept.
    void setEnumerate(bool b) override;

    // Limits; -1 (all bits set in the unsigned ones) means none.
    int maxTime;     // seconds
    uint32 maxIters; // iterations of subsumption and elimination
    uint32 maxOcc;   // variables occurring more often with both signs are kept

private:
    // A clause of the preprocessor: a three-word header followed by the
    // literals, in one allocation. The signature has bit (v - 1) mod 64 set
    // for every variable v of the clause. Once a clause is removed by
    // variable elimination, its first word holds its former clause id.
    class Clause {
    public:
        static Clause* newClause(const LitVec& lits);
        void destroy();

        uint32 size() const { return header & sizeMask; }
        void setSize(uint32 n) { header = (header & ~sizeMask) | n; }
        bool queued() const { return (header & queuedBit) != 0; }
        void setQueued(bool q) { header = q ? header | queuedBit : header & ~queuedBit; }
        bool keepId() const { return (header & keepIdBit) != 0; }
        void setKeepId(bool k) { header = k ? header | keepIdBit : header & ~keepIdBit; }
        uint64 abstraction() const { return (uint64(abstr[1]) << 32) | abstr[0]; }
        void setAbstraction(uint64 a) {
            abstr[0] = uint32(a);
            abstr[1] = uint32(a >> 32);
        }
        uint32 storedId() const { return abstr[0]; }
        void setStoredId(uint32 id) { abstr[0] = id; }

        Literal& operator[](uint32 i) { return lits()[i]; }
        Literal operator[](uint32 i) const { return lits()[i]; }
        Literal* begin() { return lits(); }
        Literal* end() { return lits() + size(); }
        const Literal* begin() const { return lits(); }
        const Literal* end() const { return lits() + size(); }

    private:
        static const uint32 queuedBit = 1u << 31;
        static const uint32 keepIdBit = 1u << 30;
        static const uint32 sizeMask = keepIdBit - 1;
        Clause() = default;
        Literal* lits() { return reinterpret_cast<Literal*>(this + 1); }
        const Literal* lits() const { return reinterpret_cast<const Literal*>(this + 1); }

        uint32 abstr[2]; // signature, low word first
        // bits 0-29 size; bit 30: an occurrence list may still name this
        // clause for a literal it lost, so its id is never reused; bit 31:
        // waits in the subsumption queue
        uint32 header;
    };

    // Occurrences of one variable. A refs entry is id * 4 + 2 for a negative
    // and id * 4 for a positive occurrence in clause id. Every live
    // occurrence has exactly one entry; other entries are tolerated while
    // dirty is set: stale ones (the clause slot is empty) and, while lazy is
    // set, entries of live clauses that lost the literal by strengthening.
    // A live clause is in the watches list of the variable of its first
    // literal; the lists may also hold ids of clauses that left them, which
    // are dropped when a list is walked.
    struct OccurList {
        VarVec refs;
        VarVec watches;
        uint32 numPos : 30; // live clauses with the positive literal
        uint32 dirty : 1;
        uint32 lazy : 1;
        uint32 numNeg : 30; // live clauses with the negative literal
        uint32 marks : 2;   // bit 0: positive, bit 1: negative literal in the current clause
        OccurList() : numPos(0), dirty(0), lazy(0), numNeg(0), marks(0) {}
        uint32 cost() const { return uint32(numPos) * uint32(numNeg); }
        uint32 numOcc() const { return uint32(numPos) + uint32(numNeg); }
        void reset();
    };

    struct ElimData {
        Clause** clauses; // the removed clauses, null-terminated
        Var var;
    };

    // Cheap variables first: the cost of v is numPos(v) * numNeg(v).
    struct LessOccCost {
        explicit LessOccCost(OccurList* const* o) : occ(o) {}
        bool operator()(Var a, Var b) const { return (*occ)[a].cost() < (*occ)[b].cost(); }
        OccurList* const* occ;
    };

    typedef vek_lib::pod_vector<Clause*> ClauseList;
    typedef vek_lib::pod_vector<ElimData> ElimList;

    bool run(State& end);
    void cleanUp();
    OccurList& addOccurrence(uint32 id, Literal p);
    void attach(uint32 id, bool initial);
    void detach(uint32 id, bool destroy);
    bool propagateFacts();
    bool backwardSubsume();
    bool stampCandidates(const Clause& c, Var rarest);
    bool strengthenClause(uint32 id, Literal p);
    std::pair<uint32, uint32> findGate(ClauseList& xs, ClauseList& nxs, Literal x);
    bool collectResolvents(Var v, std::pair<uint32, uint32> gate, uint32 limit, uint32 maxLength);
    bool eliminateVar(Var v, uint32 bound);
    bool addResolvent(const Clause& c1, const Clause& c2, Var v);
    bool subsumed(LitVec& r);
    uint32 freeClauseId();
    Literal subsumes(const Clause& c, const Clause& other, Literal res);
    uint32 addedLiterals(const Clause& c, Var v) const;

    bool mayBeInHeap(Var v) const;
    void touchVar(Var v);
    bool forceFact(Literal p);
    // Writes the removal of c to the solver's proof, if it keeps one.
    void proofDelete(const Clause& c) const;
    bool failEmpty();
    bool isLiveRef(uint32 r, Var v) const;
    void dropStaleRefs(Var v);
    bool reusable(const Clause& c) const;
    uint32 numVars() const;
    bool marked(Literal p) const { return (occurs[p.var()].marks & (1u << p.sign())) != 0; }
    void mark(Literal p) { occurs[p.var()].marks |= 1u << p.sign(); }
    void unmark(Var v) { occurs[v].marks = 0; }

    // Longest resolvent of an elimination that the bound-0 fixpoint without
    // gates would not make.
    static const uint32 maxGrownResolvent = 20;
    bool elimPure;
    OccurList* occurs; // one per variable 0..numVars, only during preprocess
    ElimList* elimList;
    LitVec symLits; // unconstrained eliminated variables of the current extension
    vek_lib::indexed_priority_queue<LessOccCost> elimHeap;
    ClauseList clauses; // the clause table: index = clause id, empty slot = null
    ClauseList posClauses;
    ClauseList negClauses;
    ClauseList resolvents; // pairs (positive clause, negative clause)
    LitVec resolvent;
    VarVec queue;    // ids waiting for backward subsumption, read from queuePos
    VarVec idStamps; // per clause id: the stamp of the last candidate filter it passed
    uint32 stamp;
    uint32 elimPos;       // next removed clause whose id may be reused:
    uint32 elimClausePos; // (*elimList)[elimPos].clauses[elimClausePos]
    uint32 queuePos;
    uint32 factsPos; // trail position of the next fact to apply to the clauses
    uint32 numFreed; // clauses destroyed since the occurrence lists were built
};

} // namespace Brelt

#endif
