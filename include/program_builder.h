#ifndef BRELT_PROGRAM_BUILDER_H
#define BRELT_PROGRAM_BUILDER_H

// The program builder: a logic program is collected here rule by rule as a
// graph of atoms and bodies, with its symbol table and statistics, then
// preprocessed and translated into the solver's constraints.

#include "program_rule.h"

#include <deque>
#include <iosfwd>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Brelt {

class Solver;
class ClauseCreator;
class DefaultUnfoundedCheck;
class MinimizeConstraint;
class ProgramBuilder;
class Preprocessor;

class AtomIndex {
public:
    struct Atom {
        explicit Atom(const std::string& n = std::string()) : name(n), lit(negLit(sentVar)) {}
        std::string name;
        Literal lit;
        // The consequence mark of CBConsequences; it fills padding after lit.
        bool consequence = false;
    };
    typedef std::pair<Var, Atom> value_type;
    // A deque: the table grows by blocks, without copying it on the way.
    typedef std::deque<value_type> EntryVec;
    typedef EntryVec::iterator iterator;
    typedef EntryVec::const_iterator const_iterator;

    // Orders entries by atom identifier only.
    struct LessKey {
        bool operator()(const value_type& a, const value_type& b) const {
            return a.first < b.first;
        }
        bool operator()(const value_type& a, Var b) const { return a.first < b; }
    };

    AtomIndex() : startStep_(0), sortedEnd_(0) {}

    // Appends an entry for atom with the given name; the entry is unsorted.
    void addUnsorted(Var atom, const std::string& name);
    // Sorts the unsorted entries by atom identifier (stable: entries of one
    // atom keep their order); afterwards every entry is sorted.
    void sortUnsorted();
    // Starts the next incremental step: all present entries become old.
    void startNextStep();
    // Removes every entry and resets both positions.
    void clear();

    // Position of the first entry in [startStep, sortedEnd) whose atom
    // identifier is not smaller than atom; sortedEnd if there is none.
    uint32 lowerBound(Var atom) const;

    uint32 size() const { return static_cast<uint32>(entries_.size()); }
    bool empty() const { return entries_.empty(); }
    uint32 sortedEnd() const { return sortedEnd_; }
    value_type& operator[](uint32 i) { return entries_[i]; }
    const value_type& operator[](uint32 i) const { return entries_[i]; }
    iterator begin() { return entries_.begin(); }
    iterator end() { return entries_.end(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    // The entries of the current incremental step.
    iterator curBegin() { return entries_.begin() + startStep_; }
    const_iterator curBegin() const { return entries_.begin() + startStep_; }

private:
    EntryVec entries_;
    uint32 startStep_;
    uint32 sortedEnd_;
};

// A list of node identifiers, as kept by every atom and body: most lists of
// a large program hold one or two entries (an atom's rule, a body's head), so
// up to two entries are stored in place and only longer lists get a block of
// their own. 12 bytes: the size with the block flag, then either the entries
// or the block (its capacity, then the entries).
class NodeList {
public:
    typedef Var* iterator;
    typedef const Var* const_iterator;

    NodeList() : size_(0), raw_{0, 0} {}
    NodeList(const NodeList&) = delete;
    NodeList& operator=(const NodeList&) = delete;
    NodeList(NodeList&& o) noexcept : NodeList() { swap(o); }
    NodeList& operator=(NodeList&& o) noexcept {
        swap(o);
        return *this;
    }
    ~NodeList() { freeMemory(); }

    uint32 size() const { return size_ & sizeMask; }
    bool empty() const { return size() == 0; }
    Var* begin() { return data(); }
    Var* end() { return data() + size(); }
    const Var* begin() const { return data(); }
    const Var* end() const { return data() + size(); }
    Var& operator[](uint32 i) { return data()[i]; }
    Var operator[](uint32 i) const { return data()[i]; }
    Var back() const { return data()[size() - 1]; }

    void push_back(Var x);
    void pop_back() { --size_; }
    // Keeps the first n entries (n at most the size).
    void resize(uint32 n) { size_ = (size_ & blockFlag) | n; }
    void clear() { resize(0); }
    iterator erase(iterator first, iterator last);
    // Releases the block as well.
    void freeMemory();
    // Keeps the first min(n, size) entries, n at most 2, in place: the block goes.
    void shrinkInPlace(uint32 n);
    void swap(NodeList& o) noexcept;

private:
    static constexpr uint32 blockFlag = 1u << 31;
    static constexpr uint32 sizeMask = blockFlag - 1;
    bool inBlock() const { return (size_ & blockFlag) != 0; }
    // block[0] is the capacity, the entries follow.
    Var* block() const;
    void setBlock(Var* b);
    Var* data() { return inBlock() ? block() + 1 : raw_; }
    const Var* data() const { return inBlock() ? block() + 1 : raw_; }

    uint32 size_;
    Var raw_[2]; // the entries, or the block's address
};

// What atom and body nodes share: the solver literal that stands for the
// node, its value and the marks of preprocessing and of the SCC computation.
//
// The literal starts as the negative literal of the sentinel variable (false):
// the node has no variable. Several nodes may share one variable, or stand
// for the two literals of one variable.
// clang-format off
//   word 1: bits 0-29 id, bits 30-31 value
//   word 2: bits 0-28 scc, bit 29 eq, bit 30 visited, bit 31 ignore
// clang-format on
// id names the node that replaces an eq node; the SCC computation and the
// unfounded-set check reuse it as scratch. ignore: the node takes no part in
// the positive dependency graph (false, merged, or an atom with a fact).
class PrgNode {
public:
    static constexpr uint32 noScc = 0x1fffffff;

    PrgNode()
        : lit_(negLit(sentVar)), id_(0), val_(value_free), scc_(noScc), eq_(0), visited_(0),
          ignore_(0) {}

    Literal literal() const { return lit_; }
    void setLiteral(Literal p) { lit_ = p; }
    void clearLiteral() { lit_ = negLit(sentVar); }
    bool hasVar() const { return lit_ != negLit(sentVar); }
    Var var() const { return lit_.var(); }

    ValueRep value() const { return ValueRep(val_); }
    // Strengthens the value: free takes any value, weakly true takes true.
    // False on a conflict; asking for weakly true on a true node is no
    // conflict.
    bool setValue(ValueRep v);
    void clearValue() { val_ = value_free; }

    uint32 id() const { return id_; }
    void setId(uint32 x) { id_ = x; }
    uint32 scc() const { return scc_; }
    void setScc(uint32 x) { scc_ = x; }
    bool eq() const { return eq_ != 0; }
    void setEq(bool b) { eq_ = b; }
    bool visited() const { return visited_ != 0; }
    void setVisited(bool b) { visited_ = b; }
    bool ignore() const { return ignore_ != 0; }
    void setIgnore(bool b) { ignore_ = b; }

private:
    Literal lit_;
    uint32 id_ : 30;
    uint32 val_ : 2;
    uint32 scc_ : 29;
    uint32 eq_ : 1;
    uint32 visited_ : 1;
    uint32 ignore_ : 1;
};

// An atom; its identifier is its position in the builder's atom list.
class PrgAtomNode : public PrgNode {
public:
    // Bodies in which the atom occurs positively, until preprocessing ends.
    NodeList posDep;
    // Bodies in which it occurs negatively (only kept with equivalence
    // preprocessing); after preprocessing at most the first of them, which
    // tells the translation that there is one.
    NodeList negDep;
    NodeList preds; // bodies of the rules that have the atom as head

    // As PrgNode::setValue, but an atom with an unconditional support
    // (ignore) that must be true is true: it needs no further support.
    // Bodies have no such shortcut: a merged body's ignore says nothing about
    // its support, and a weakly true body keeps needing its positive goals.
    bool setValue(ValueRep v) {
        return PrgNode::setValue(v == value_weak_true && ignore() ? value_true : v);
    }

    // Forces a decided value, then adds the support clause (~a, b1, ..., bk)
    // over the bodies with a variable (the others leave preds) and (a, ~b)
    // for each of them that is not a choice body. False on a conflict.
    bool toConstraint(Solver& s, ClauseCreator& cc, ProgramBuilder& prg);
};

static_assert(sizeof(PrgAtomNode) == 48, "an atom node and its three lists");

// A body: the conjunction (basic, choice) or the aggregate (cardinality,
// weight) of its goals, shared by every rule with this body. A goal is the
// literal of an atom (variable = atom identifier), not a solver literal.
// Positive goals come first, then the negative ones, each in rule order.
//
// A body is one block from the builder's node storage: this header followed
// by its goals. A cardinality or weight body has its extended record in the
// same block, in front of the header: the header then needs no pointer, and
// the bodies of a large program, most of them basic, are 36 bytes plus
// their goals.
class PrgBodyNode : public PrgNode {
public:
    enum BodyType { basicBody = 0, choiceBody = 1, cardBody = 2, weightBody = 3 };
    struct Extended {
        int64 sumWeights; // total weight (number of goals for cardinality bodies)
        int64 unsupp;     // bound minus weight of the goals not yet known to be supported
        int bound;
        vek_lib::pod_vector<int> weights; // weight bodies only: one per goal
    };

    // Bytes of the block of a body with n goals, with or without an extended record.
    static size_t allocSize(uint32 n, bool extended) {
        return (extended ? sizeof(Extended) : 0) + sizeof(PrgBodyNode) + n * sizeof(Literal);
    }
    // True if the body of r has an extended record.
    static bool isExtended(const PrgRule& r) {
        return r.type() == cardinalityRule || r.type() == weightRule;
    }
    // Constructs the body of a simplified rule in mem (allocSize bytes,
    // aligned for an Extended record).
    static PrgBodyNode* construct(void* mem, const PrgRule& r, const PrgRule::RData& rd);
    // Releases the heads and the extended record; the block stays with its owner.
    void release();

    BodyType type() const { return BodyType(type_); }
    RuleType rtype() const;
    bool extended() const { return type_ >= cardBody; }
    uint32 size() const { return size_; }
    uint32 posSize() const { return posSize_; }
    uint32 negSize() const { return size_ - posSize_; }
    Literal goal(uint32 i) const { return goals()[i]; }
    // Number of goals for basic and choice bodies, else the stored bound.
    int bound() const { return extended() ? ext()->bound : static_cast<int>(size_); }
    int64 sumWeights() const { return extended() ? ext()->sumWeights : int64(size_); }
    // Weight of goal i: 1 unless this is a weight body.
    int weight(uint32 i) const { return type_ == weightBody ? ext()->weights[i] : 1; }
    // True once the positive goals known to be supported suffice.
    bool isSupported() const { return (extended() ? ext()->unsupp : int64(unsupp_)) <= 0; }
    // The positive goal atom became supported; true if the body now is.
    bool onPosPredSupported(Var atom);
    // Sorts the heads and removes repetitions.
    void buildHeadSet();
    // Forces a decided value, then makes the body's literal equivalent to the
    // body: clauses for basic and choice bodies, a weight constraint for the
    // others. False on a conflict.
    bool toConstraint(Solver& s, ClauseCreator& cc, ProgramBuilder& prg);
    bool addPredecessorClauses(Solver& s, ClauseCreator& cc, ProgramBuilder& prg);

    NodeList heads;

private:
    friend class Preprocessor;
    PrgBodyNode() = default;
    ~PrgBodyNode() = default;
    Literal* goals() { return reinterpret_cast<Literal*>(this + 1); }
    const Literal* goals() const { return reinterpret_cast<const Literal*>(this + 1); }
    // The extended record of a cardinality or weight body, in front of the header.
    Extended* ext() { return reinterpret_cast<Extended*>(this) - 1; }
    const Extended* ext() const { return reinterpret_cast<const Extended*>(this) - 1; }

    uint32 size_;
    uint32 posSize_ : 30;
    uint32 type_ : 2;
    int32 unsupp_; // basic, choice: positive goals not yet known to be supported
};
static_assert(sizeof(PrgBodyNode) == 36, "the header of a body block");
static_assert(sizeof(PrgBodyNode::Extended) % alignof(PrgBodyNode::Extended) == 0,
              "a header behind an extended record is aligned");

// Combines the values of a node a that becomes equivalent to node r: a true
// or false a decides, a free r takes a's value, else a takes r's. False if
// the values contradict.
bool mergeValues(PrgAtomNode& a, PrgAtomNode& r);
bool mergeValues(PrgBodyNode& a, PrgBodyNode& r);

// A minimize statement: its (literal, weight) pairs as simplified.
struct MinimizeRule {
    WeightLitVec lits;
    std::unique_ptr<MinimizeRule> next; // the statement read before this one
};

// One byte per solver variable to be created:
// clang-format off
//   bits 5-7  type (Var_t::Value)
//   bit  4    the variable stands for more than one node
//   bits 0-1  scratch of the translation, 0 between operations
// clang-format on
// Entry 0 describes the sentinel variable.
class VarList {
public:
    VarList() { clear(); }
    Var add(Var_t::Value t) {
        vars_.push_back(uint8(t << 5));
        return vars_.size() - 1;
    }
    uint32 size() const { return vars_.size(); }
    Var_t::Value type(Var v) const { return Var_t::Value(vars_[v] >> 5); }
    void addType(Var v, Var_t::Value t) { vars_[v] |= uint8(t << 5); }
    bool eq(Var v) const { return (vars_[v] & eqFlag) != 0; }
    void setEq(Var v) { vars_[v] |= eqFlag; }
    // Forgets the variables from n on.
    void shrink(uint32 n) { vars_.resize(n); }
    void clear() {
        vars_.clear();
        vars_.push_back(uint8(Var_t::atomVar << 5));
    }
    // Creates the variables from startVar to the end in s, in order.
    void addTo(Solver& s, Var startVar) const;

private:
    static constexpr uint8 eqFlag = 16u;
    vek_lib::pod_vector<uint8> vars_;
};

struct TransformStats {
    uint32 auxAtoms = 0;  // atoms created by transformations of extended rules
    uint32 rules[7] = {}; // [0] rules created, [t] rules of type t transformed
};

// Statistics of a program. sccs is noScc when not computed (no unfounded-set
// check).
struct PreproStats {
    PreproStats() = default;
    PreproStats(const PreproStats&) = delete;
    PreproStats& operator=(const PreproStats&) = delete;

    uint32 bodies = 0;    // body nodes when the program ended, before preprocessing
    uint32 atoms = 0;     // atoms of this step
    uint32 sccs = 0;      // non-trivial strongly connected components
    uint32 ufsNodes = 0;  // nodes taken over by the unfounded-set check
    uint32 rules[7] = {}; // [0] rules accepted, [t] rules of type t
    uint32 eqAtoms = 0;   // atoms merged with atoms
    uint32 eqBodies = 0;  // bodies merged with bodies
    uint32 eqOther = 0;   // atoms sharing a body's variable and bodies sharing a goal's
    uint32 eqFalse = 0;   // false bodies sharing the fixed variable of the first one
    std::unique_ptr<TransformStats> trans;

    uint32 numEqs() const { return eqAtoms + eqBodies + eqOther; }
    TransformStats& transStats();
    // Adds every counter of other (sccs: noScc combines as "not computed").
    void accu(const PreproStats& other);
    void reset();
};

// Finds bodies by the hash of their literals: open addressing with linear
// probing over (hash, body) slots; several bodies may have one hash.
class BodyIndex {
public:
    static constexpr uint32 none = UINT32_MAX;

    void insert(uint32 hash, uint32 id);
    void remove(uint32 hash, uint32 id);
    // Starts loading the home slot of hash into the cache.
    void prefetch(uint32 hash) const {
        if (!slots_.empty()) __builtin_prefetch(&slots_[home(hash)]);
    }
    // The first body with this hash for which pred holds, or none.
    template <class P> uint32 find(uint32 hash, P pred) const;
    uint32 size() const { return count_; }
    void clear() {
        slots_.freeMemory();
        count_ = 0;
    }

private:
    struct Slot {
        uint32 hash;
        uint32 id; // none: free slot
    };
    uint32 home(uint32 hash) const { return (hash * 0x9e3779b1u) >> shift_; }
    void grow();

    vek_lib::pod_vector<Slot> slots_; // a power of two, at most 3/4 used
    uint32 count_ = 0;
    uint32 shift_ = 32;
};

// Collects a ground logic program rule by rule as a bipartite graph of atom
// and body nodes, with one body node for all rules with equal bodies, and
// prepares it for the translation into solver constraints.
//
// Atoms are created on first mention, in any order; atom 0 is reserved and
// true once the program is found conflicting. Atom nodes never move: a
// reference to one stays valid until the program is disposed of.
class ProgramBuilder {
public:
    enum ExtendedRuleMode {
        ext_no = 0,     // keep all extended rules
        ext_all = 1,    // transform all extended rules
        ext_choice = 2, // transform choice rules
        ext_card = 3,   // transform cardinality rules
        ext_weight = 4, // transform cardinality and weight rules
        ext_integ = 5,  // transform cardinality integrity constraints
        ext_dynamic = 6 // transform the cardinality and weight rules that expand cheaply
    };

    ProgramBuilder();
    ~ProgramBuilder();
    ProgramBuilder(const ProgramBuilder&) = delete;
    ProgramBuilder& operator=(const ProgramBuilder&) = delete;

    // Starts a program from scratch; index is emptied and receives the atom
    // names. The builder takes ufs over and hands it to the solver when the
    // program has positive loops; with ufs null, the models are the
    // supported models and the components are not computed.
    // eqIters: passes of equivalence preprocessing (-1 to fixpoint, 0 simple).
    ProgramBuilder& startProgram(AtomIndex& index, DefaultUnfoundedCheck* ufs = nullptr,
                                 uint32 eqIters = 5);
    void setExtendedRuleMode(ExtendedRuleMode m) { extMode_ = m; }

    Var newAtom();
    // Creates atoms up to atom; returns its node.
    PrgAtomNode& resize(Var atom);
    ProgramBuilder& setAtomName(Var atom, const char* name);
    // Adds a compute-statement literal: the atom must be true (pos) or false.
    ProgramBuilder& setCompute(Var atom, bool pos);
    // Simplifies r and adds it; r is consumed and must be cleared before reuse.
    ProgramBuilder& addRule(PrgRule& r);
    // Starts loading the nodes and the index slot that adding r will touch.
    // Building a large program is bound by these cache misses: a reader
    // that calls this a rule ahead of addRule overlaps them with reading.
    void prefetchRule(const PrgRule& r) const;
    void setConflict();
    bool hasConflict() const { return atoms_[0].value() == value_true; }
    // Makes atom a an alias of (the representative of) eq; false and the
    // program conflicting if their values contradict.
    bool mergeEqAtoms(Var a, Var eq);
    // The end of a's eq chain; shortens the chain on the way.
    Var getEqAtom(Var a);
    // Decision of addRule: false if r would be replaced by basic rules.
    bool handleNatively(const PrgRule& r) const;

    class CycleChecker;

    // A program in steps on the same solver (incremental_program.cpp).
    // After a step has been ended and solved, updateProgram opens the next
    // one: the atoms stay with their variables, the bodies and rules go
    // (their constraints are in the solver). A later step may add rules for
    // new atoms and for the atoms it unfreezes; a frozen atom is open (it
    // gets the choice rule {a}.) in every step until it is unfrozen, and then
    // defined by the rules of that step alone.
    //
    // The values the solver has at decision level 0 are facts for later
    // steps: enumerate models under an assumption, so that no decision is
    // flipped at level 0.
    struct Incremental {
        Var startAtom = 1; // first atom of the current step
        Var startVar = 1;  // first solver variable of the current step
        VarVec freeze;     // frozen atoms
        VarVec unfreeze;   // atoms unfrozen in the current step
    };
    ProgramBuilder& updateProgram();
    ProgramBuilder& freeze(Var atom);
    ProgramBuilder& unfreeze(Var atom);
    const Incremental* incremental() const { return incData_.get(); }
    Var startAtom() const { return incData_ ? incData_->startAtom : 1; }
    Var startVar() const { return incData_ ? incData_->startVar : 1; }

    // Ends the program: preprocesses the graph, which gives every remaining
    // node its solver literal, creates the variables in s, sorts the names
    // and adds the constraints whose models are the supported models of the
    // program; with finalize also ends the solver's problem. With an
    // unfounded-set check, the strongly connected components of the positive
    // dependency graph are computed, and when there are any the check is
    // built from them and becomes a post propagator of s: the models are the
    // answer sets then. False if the program has no answer set. Afterwards
    // the program is frozen; its nodes stay for the output.
    bool endProgram(Solver& s, bool finalize, bool backprop);
    // The solver literal of a goal (an atom literal), through the atom's
    // representative.
    Literal goalLiteral(Literal goal);
    // After endProgram: a new minimize constraint with one level per minimize
    // statement, the statement read last the most significant; null when
    // there are none. The caller owns it.
    MinimizeConstraint* createMinimize(Solver& s, bool heuristic);
    bool frozen() const { return frozen_; }
    // Writes the program after endProgram in the lparse format (ProgramWriter).
    void writeProgram(std::ostream& os);
    // Deletes the bodies, minimize statements and statistics; with full also
    // atoms, compute statement, variables and scratch state.
    void disposeProgram(bool full);

    const PreproStats& stats() const { return stats_; }
    uint32 numAtoms() const { return atoms_.size(); }
    uint32 numBodies() const { return bodies_.size(); }
    PrgAtomNode* getAtom(Var a) { return &atoms_[a]; }
    const PrgAtomNode* getAtom(Var a) const { return &atoms_[a]; }
    PrgBodyNode* getBody(uint32 b) const { return bodies_[b]; }
    const LitVec& compute() const { return compute_; }
    const MinimizeRule* getMinimize() const { return minimize_.get(); }
    const VarList& vars() const { return vars_; }
    AtomIndex* atomIndex() const { return atomIndex_; }

private:
    friend class Preprocessor;
    // Atom nodes in pages of a fixed size: adding atoms moves no node, and at
    // most one page is partly unused. The pages missing for an atom come in
    // one allocation, so an absurd atom fails at once.
    class AtomStore {
    public:
        uint32 size() const { return size_; }
        PrgAtomNode& operator[](Var a) { return pages_[a >> pageBits][a & pageMask]; }
        const PrgAtomNode& operator[](Var a) const { return pages_[a >> pageBits][a & pageMask]; }
        void prefetch(Var a) const {
            if (a < size_) __builtin_prefetch(&(*this)[a]);
        }
        // Appends fresh nodes up to n.
        void grow(uint32 n);
        // Forgets the nodes from n on; they are fresh again when grow reaches them.
        void shrink(uint32 n);
        void clear();

    private:
        static constexpr uint32 pageBits = 10;
        static constexpr uint32 pageMask = (1u << pageBits) - 1;
        std::vector<PrgAtomNode*> pages_;
        std::vector<std::unique_ptr<PrgAtomNode[]>> runs_; // own the pages
        uint32 size_ = 0;
    };
    // The bodies, by identifier, in blocks from large chunks: no allocation
    // per body, no pointer moves. A body is found through a 4-byte reference:
    // bit 31 clear: the chunk (bits 19-30) and the position in it in 4-byte
    // units (bits 0-18); bit 31 set: the index of a block of its own.
    class BodyStore {
    public:
        BodyStore() = default;
        BodyStore(const BodyStore&) = delete;
        BodyStore& operator=(const BodyStore&) = delete;
        ~BodyStore() { clear(); }
        uint32 size() const { return refs_.size(); }
        PrgBodyNode* operator[](uint32 id) const { return at(refs_[id]); }
        // Appends the body that construct builds in a block of bytes bytes,
        // aligned to align (a power of two up to 8), and returns it.
        template <class F> PrgBodyNode* append(size_t bytes, size_t align, F construct);
        // Releases every body and the blocks.
        void clear();

    private:
        static constexpr size_t chunkSize = size_t(2) << 20; // one huge page
        static constexpr uint32 offsetBits = 19;             // chunkSize in 4-byte units
        static constexpr uint32 ownFlag = 1u << 31;
        static constexpr uint32 noRef = UINT32_MAX; // a body whose construction failed
        static constexpr size_t maxChunks = size_t(1) << (31 - offsetBits);
        PrgBodyNode* at(uint32 ref) const {
            if (ref & ownFlag) return own_[ref & ~ownFlag];
            return reinterpret_cast<PrgBodyNode*>(chunks_[ref >> offsetBits] +
                                                  (size_t(ref & ((1u << offsetBits) - 1)) << 2));
        }
        void* allocate(size_t bytes, size_t align);

        std::vector<char*> chunks_;        // the chunk of the next block last
        std::vector<char*> ownBlocks_;     // blocks too large for a chunk
        std::vector<PrgBodyNode*> own_;    // the bodies in them
        vek_lib::pod_vector<uint32> refs_; // per body identifier
        size_t used_ = chunkSize;          // bytes used in chunks_.back()
        bool inOwnBlock_ = false;          // the last block allocated has a block of its own
    };

    bool preprocessProgram(Solver& s, bool backprop);
    // Releases what only preprocessing reads, before the solver's
    // constraints take up memory: the atoms' dependency lists and the
    // supported bodies where its walks start.
    void releasePreprocessingData();
    // Gives the atoms of earlier steps the values the solver fixed, and the
    // frozen atoms their choice rules; the unfrozen ones become atoms of
    // this step again.
    void updateFrozenAtoms(const Solver& s);
    // Extended rules replaced by basic rules (rule_transformation.cpp): a
    // rule that expands cheaply at once, the kept ones when the program ends,
    // cardinality integrity constraints after preprocessing.
    void transformNow(PrgRule& r);
    void transformExtended();
    void transformIntegrity(uint32 limit);
    Var falseHeadFor(const PrgBodyNode& c);
    bool addConstraints(Solver& s, CycleChecker& checker);
    bool addAllConstraints(Solver& s, CycleChecker& checker);
    bool addIncrementalConstraints(Solver& s, ClauseCreator& cc, CycleChecker& checker);
    void addRuleImpl(PrgRule& r, const PrgRule::RData& rd);
    PrgBodyNode* findOrCreateBody(const PrgRule& r, const PrgRule::RData& rd, uint32& id);
    // Gives body id the value false and takes it out of the preds of its
    // heads: a false body supports nothing, so it has no heads, and the
    // writer gives it a false atom as head (an integrity constraint).
    void setBodyFalse(uint32 id);
    bool equalBody(const PrgBodyNode& b, const PrgRule& r, const PrgRule::RData& rd) const;
    void clearRuleState(const PrgRule& r);

    PreproStats stats_;
    PrgRule rule_; // rules added on the builder's own account
    RuleState ruleState_;
    std::vector<std::unique_ptr<PrgRule>> extended_; // rules kept for transformation
    BodyIndex bodyIndex_;
    BodyStore bodies_;
    AtomStore atoms_;
    VarVec initialSupp_; // bodies supported when created, and those found supported later
    LitVec compute_;
    // While the constraints are added: the literal of each atom's representative.
    LitVec atomLits_;
    VarList vars_;
    std::unique_ptr<MinimizeRule> minimize_; // the statement read last first
    AtomIndex* atomIndex_;
    DefaultUnfoundedCheck* ufs_;
    uint32 eqIters_;
    ExtendedRuleMode extMode_;
    std::unique_ptr<Incremental> incData_;
    Var auxStart_ = 0; // first auxiliary atom of the last step ended
    bool frozen_;
    bool ownsUfs_ = false; // until the check is handed to a solver
};

template <class F>
PrgBodyNode* ProgramBuilder::BodyStore::append(size_t bytes, size_t align, F construct) {
    void* mem = allocate(bytes, align);
    refs_.push_back(noRef);
    PrgBodyNode* b = construct(mem);
    if (inOwnBlock_) {
        own_.push_back(b);
        refs_.back() = ownFlag | uint32(own_.size() - 1);
    } else {
        const size_t pos = size_t(reinterpret_cast<char*>(b) - chunks_.back()) >> 2;
        refs_.back() = uint32((chunks_.size() - 1) << offsetBits | pos);
    }
    return b;
}

template <class P> uint32 BodyIndex::find(uint32 hash, P pred) const {
    if (count_ == 0) return none;
    const uint32 mask = slots_.size() - 1;
    for (uint32 i = home(hash); slots_[i].id != none; i = (i + 1) & mask) {
        if (slots_[i].hash == hash && pred(slots_[i].id)) return slots_[i].id;
    }
    return none;
}

inline bool PrgNode::setValue(ValueRep v) {
    const ValueRep cur = value();
    if (cur == value_free || cur == v || (cur == value_weak_true && v == value_true)) {
        val_ = v;
        return true;
    }
    return v == value_weak_true && cur == value_true;
}

} // namespace Brelt

#endif
