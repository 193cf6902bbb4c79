// The program builder: the symbol table, the node lists, the atom and body
// nodes of the program graph, the statistics, and the body index through
// which a rule finds an existing body equal to its own.

#include "program_builder.h"

#include "preprocessor.h"
#include "solver.h"
#include "unfounded_check.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>

namespace Brelt {

// New entries go behind sortedEnd_ in whatever order they arrive. lowerBound does not see them
// until sortUnsorted has moved that bound.
void AtomIndex::addUnsorted(Var atom, const std::string& name) {
    entries_.push_back(value_type(atom, Atom(name)));
}

// Only the tail behind sortedEnd_ is sorted; it is not merged with the entries before it. The sort
// is stable, so several names of one atom keep the order in which they were added.
void AtomIndex::sortUnsorted() {
    // Names usually come in atom order: then the sort and its buffer are not needed.
    if (!std::is_sorted(entries_.begin() + sortedEnd_, entries_.end(), LessKey())) {
        std::stable_sort(entries_.begin() + sortedEnd_, entries_.end(), LessKey());
    }
    sortedEnd_ = size();
}

// Moving both bounds to the end hides the entries of earlier steps from lowerBound, which then
// searches just the run that the new step sorts.
void AtomIndex::startNextStep() { startStep_ = sortedEnd_ = size(); }

void AtomIndex::clear() {
    entries_.clear();
    startStep_ = sortedEnd_ = 0;
}

// The result counts from the start of entries_, not from startStep_. It is sortedEnd_ when every
// searched atom is smaller, and it may point to a larger atom, so the caller has to compare the
// entry found.
uint32 AtomIndex::lowerBound(Var atom) const {
    const_iterator it = std::lower_bound(entries_.begin() + startStep_,
                                         entries_.begin() + sortedEnd_, atom, LessKey());
    return static_cast<uint32>(it - entries_.begin());
}

// ---------------------------------------------------------------------------
// Node lists

Var* NodeList::block() const {
    // The address is copied bytewise because raw_ is an array of Var: reading it through a cast
    // pointer would break the aliasing and alignment rules.
    Var* b;
    std::memcpy(&b, raw_, sizeof(b));
    return b;
}

void NodeList::setBlock(Var* b) {
    static_assert(sizeof(b) <= sizeof(raw_), "a block address fits in place of the entries");
    std::memcpy(raw_, &b, sizeof(b));
    size_ |= blockFlag;
}

// The first two entries live in raw_ itself. The third moves the list to a heap block whose first
// word is its capacity, with the entries from index 1 on. The capacity then doubles when full: 4,
// 8, 16.
void NodeList::push_back(Var x) {
    const uint32 n = size();
    if (!inBlock() && n < 2) {
        raw_[n] = x;
    } else if (!inBlock() || n == block()[0]) {
        // Keeps the doubled capacity within the bits of size_ that hold the count, since blockFlag
        // shares that word.
        if (n >= sizeMask / 2) throw std::bad_alloc();
        const uint32 cap = n * 2;
        Var* b = static_cast<Var*>(std::malloc((size_t(cap) + 1) * sizeof(Var)));
        if (!b) throw std::bad_alloc();
        b[0] = cap;
        // The entries must be copied before setBlock, which overwrites raw_ with the address, and
        // before the old block is freed.
        std::memcpy(b + 1, data(), n * sizeof(Var));
        if (inBlock()) std::free(block());
        setBlock(b);
        b[n + 1] = x;
    } else {
        block()[n + 1] = x;
    }
    // The increment leaves blockFlag untouched because the capacity check keeps the count below
    // the flag bit.
    ++size_;
}

NodeList::iterator NodeList::erase(iterator first, iterator last) {
    // The ranges may overlap, hence memmove. The capacity stays as it is, and a list in a block
    // remains there even when it becomes empty.
    std::memmove(first, last, static_cast<size_t>(end() - last) * sizeof(Var));
    size_ -= static_cast<uint32>(last - first);
    return first;
}

void NodeList::freeMemory() {
    if (inBlock()) std::free(block());
    size_ = 0;
    raw_[0] = raw_[1] = 0;
}

// Keeps the first n entries at most and gives the block back, so the list ends up in raw_ again.
// The entries pass through a local copy because freeMemory clears raw_ and releases the block they
// come from.
void NodeList::shrinkInPlace(uint32 n) {
    assert(n <= 2);
    if (!inBlock()) {
        resize(std::min(n, size()));
        return;
    }
    Var keep[2] = {0, 0};
    n = std::min(n, size());
    std::memcpy(keep, data(), n * sizeof(Var));
    freeMemory();
    std::memcpy(raw_, keep, sizeof(keep));
    size_ = n;
}

// Exchanging the raw words is enough for both forms: a block changes its owner by its address, and
// its flag travels in size_.
void NodeList::swap(NodeList& o) noexcept {
    std::swap(size_, o.size_);
    std::swap(raw_[0], o.raw_[0]);
    std::swap(raw_[1], o.raw_[1]);
}

// ---------------------------------------------------------------------------
// Nodes

PrgBodyNode* PrgBodyNode::construct(void* mem, const PrgRule& r, const PrgRule::RData& rd) {
    Extended* e = nullptr;
    if (isExtended(r)) {
        e = new (mem) Extended();
        mem = e + 1;
    }
    PrgBodyNode* b = new (mem) PrgBodyNode();
    const RuleType t = r.type();
    b->type_ = t == basicRule         ? basicBody
               : t == choiceRule      ? choiceBody
               : t == cardinalityRule ? cardBody
                                      : weightBody;
    b->size_ = r.body.size();
    b->posSize_ = rd.posSize;
    Literal* g = b->goals();
    uint32 p = 0, n = rd.posSize;
    // Two cursors split the goals in one pass and keep the rule's order within each half. This
    // relies on rd.posSize being the exact number of positive literals.
    for (const WeightLiteral& x : r.body) g[x.lit.sign() ? n++ : p++] = x.lit;
    if (!e) {
        // A normal body waits for each of its positive goals, so a body without positive goals
        // starts at 0.
        b->unsupp_ = static_cast<int32>(rd.posSize);
        return b;
    }
    b->unsupp_ = 0;
    e->bound = r.bound();
    e->sumWeights = rd.sumWeight;
    e->unsupp = r.bound();
    if (b->type_ == weightBody) {
        e->weights.resize(b->size_);
        // The weights take the same two-cursor path as the goals, so that index i means the same
        // literal in both arrays.
        p = 0, n = rd.posSize;
        for (const WeightLiteral& x : r.body) e->weights[x.lit.sign() ? n++ : p++] = x.weight;
    }
    // Negative goals count as reachable from the start, so their weights come off the bound at
    // once. With bound 3 and the goals a=2, b=1, not c=1, the node starts at 2.
    for (uint32 i = rd.posSize; i != b->size_; ++i) e->unsupp -= b->weight(i);
    return b;
}

// The node is placed in memory owned by the BodyStore, so this runs the destructors and frees the
// lists but not the node's own storage. The node must not be used afterwards.
void PrgBodyNode::release() {
    if (extended()) ext()->~Extended();
    heads.freeMemory();
    this->~PrgBodyNode();
}

RuleType PrgBodyNode::rtype() const {
    static const RuleType types[4] = {basicRule, choiceRule, cardinalityRule, weightRule};
    return types[type_];
}

// Call this once for each positive goal that becomes supported, since each call lowers the
// counter. It returns true from the moment the body can hold. In a weight body that still needs 2,
// a goal of weight 2 gives 0 and thus true, while one of weight 1 leaves 1 and gives false.
bool PrgBodyNode::onPosPredSupported(Var atom) {
    if (!extended()) return --unsupp_ <= 0;
    int w = 1;
    if (type_ == weightBody) {
        const Literal p = posLit(atom);
        w = 0;
        for (uint32 i = 0; i != posSize_ && w == 0; ++i) {
            if (goals()[i] == p) w = ext()->weights[i];
        }
    }
    return (ext()->unsupp -= w) <= 0;
}

// Rules that share a body append their heads without a check, so an atom can occur repeatedly.
// unique drops only neighbouring duplicates and therefore needs the sort.
void PrgBodyNode::buildHeadSet() {
    std::sort(heads.begin(), heads.end());
    heads.erase(std::unique(heads.begin(), heads.end()), heads.end());
}

// Variables below startVar are skipped because the solver has them from earlier steps; the
// position in the list is the variable's number.
void VarList::addTo(Solver& s, Var startVar) const {
    s.reserveVars(size());
    for (Var v = startVar; v < size(); ++v) s.addVar(type(v), eq(v));
}

// ---------------------------------------------------------------------------
// Statistics

TransformStats& PreproStats::transStats() {
    if (!trans) trans.reset(new TransformStats());
    return *trans;
}

void PreproStats::accu(const PreproStats& o) {
    bodies += o.bodies;
    atoms += o.atoms;
    ufsNodes += o.ufsNodes;
    for (int i = 0; i != 7; ++i) rules[i] += o.rules[i];
    eqAtoms += o.eqAtoms;
    eqBodies += o.eqBodies;
    eqOther += o.eqOther;
    eqFalse += o.eqFalse;
    // noScc is a marker and not a count, so it must not enter a sum. If either side holds it, the
    // other object's value is taken over; two real counts are added.
    if (sccs == PrgNode::noScc) {
        sccs = o.sccs;
    } else if (o.sccs == PrgNode::noScc) {
        sccs = PrgNode::noScc;
    } else {
        sccs += o.sccs;
    }
    if (o.trans) {
        TransformStats& t = transStats();
        t.auxAtoms += o.trans->auxAtoms;
        for (int i = 0; i != 7; ++i) t.rules[i] += o.trans->rules[i];
    }
}

void PreproStats::reset() {
    bodies = atoms = sccs = ufsNodes = 0;
    for (uint32& r : rules) r = 0;
    eqAtoms = eqBodies = eqOther = eqFalse = 0;
    trans.reset();
}

// ---------------------------------------------------------------------------
// Body index

namespace {
// A large program graph is written once, all over its blocks, while it is
// read: a sixth of the reading time would go to faulting in 4 KB pages one
// by one. Asking for transparent huge pages on the 2 MB-aligned part of a large
// block saves most of those faults; where the system has none, the advice
// is ignored.
const size_t hugePage = size_t(2) << 20;

void adviseHugePages(void* p, size_t bytes) {
#ifdef MADV_HUGEPAGE
    // The start is rounded up and the end down to 2 MB, so the advice covers only whole huge pages
    // inside the block. For a block from 3 MB to 7 MB that is the range from 4 MB to 6 MB; a block
    // that contains no whole page gets no call.
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(p) + hugePage - 1) & ~(hugePage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + bytes) & ~(hugePage - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)p;
    (void)bytes;
#endif
}
} // namespace

// The table size is a power of two, so that the mask can wrap a probe. Entries are placed anew
// from their stored hashes, and the bodies themselves are not read.
void BodyIndex::grow() {
    vek_lib::pod_vector<Slot> old;
    old.swap(slots_);
    const uint32 n = old.empty() ? 16u : old.size() * 2;
    // Doubling 2^31 slots wraps to 0 in 32 bits.
    if (n == 0) throw std::bad_alloc();
    slots_.reserve(n);
    // The advice has to come between reserve and resize, because resize writes every slot and
    // would already fault in small pages.
    adviseHugePages(slots_.begin(), size_t(n) * sizeof(Slot));
    slots_.resize(n, Slot{0, none});
    shift_ = 32;
    // shift_ ends at 32 minus the binary logarithm of n, which is 28 for 16 slots. It must be set
    // before home is used below.
    for (uint32 x = n; x > 1; x >>= 1) --shift_;
    const uint32 mask = n - 1;
    for (const Slot& s : old) {
        if (s.id == none) continue;
        uint32 i = home(s.hash);
        while (slots_[i].id != none) i = (i + 1) & mask;
        slots_[i] = s;
    }
}

void BodyIndex::insert(uint32 hash, uint32 id) {
    // At most three quarters of the slots are filled, so a probe always reaches an empty one and
    // ends. With 16 slots, 12 entries fit and the 13th doubles the table. An empty table also
    // grows here, before the mask is computed. Equal hashes are not merged; each entry has its own
    // slot.
    if ((uint64(count_) + 1) * 4 > uint64(slots_.size()) * 3) grow();
    const uint32 mask = slots_.size() - 1;
    uint32 i = home(hash);
    while (slots_[i].id != none) i = (i + 1) & mask;
    slots_[i] = Slot{hash, id};
    ++count_;
}

// Linear probing without tombstones: the entries behind the removed one that
// could not sit in their home slot move back into the gap.
void BodyIndex::remove(uint32 hash, uint32 id) {
    if (count_ == 0) return;
    const uint32 mask = slots_.size() - 1;
    uint32 i = home(hash);
    // An entry is recognised by id and hash together. The first empty slot on the way proves that
    // the pair is not in the table.
    while (slots_[i].id != id || slots_[i].hash != hash) {
        if (slots_[i].id == none) return;
        i = (i + 1) & mask;
    }
    // A lookup stops at the first empty slot, so leaving a gap in a run would hide entries behind
    // it. With 16 slots and the gap at 15, an entry at 1 whose home is 0 stays, while one whose
    // home is 15 moves to 15 and the gap continues at 1.
    for (uint32 j = i;;) {
        j = (j + 1) & mask;
        if (slots_[j].id == none) break;
        const uint32 k = home(slots_[j].hash);
        // Move the entry at j into the gap at i unless its home lies cyclically in (i, j].
        const bool stays = i <= j ? (i < k && k <= j) : (i < k || k <= j);
        if (!stays) {
            slots_[i] = slots_[j];
            i = j;
        }
    }
    slots_[i].id = none;
    --count_;
}

// ---------------------------------------------------------------------------
// ProgramBuilder

void* ProgramBuilder::BodyStore::allocate(size_t bytes, size_t align) {
    assert(align != 0 && align <= 8 && (align & (align - 1)) == 0);
    used_ = (used_ + align - 1) & ~(align - 1);
    bytes = (bytes + 3) & ~size_t(3);
    if (bytes > chunkSize / 4) {
        // A large block gets a block of its own; the body is found by its index.
        if (own_.size() >= ownFlag - 1) throw std::bad_alloc();
        own_.reserve(own_.size() + 1);
        // Room in the vectors is made before the memory is obtained, so that push_back cannot
        // throw and lose the new block.
        ownBlocks_.reserve(ownBlocks_.size() + 1);
        char* p = static_cast<char*>(::operator new(bytes, std::align_val_t(hugePage)));
        adviseHugePages(p, bytes);
        ownBlocks_.push_back(p);
        inOwnBlock_ = true;
        return p;
    }
    inOwnBlock_ = false;
    // The rest of the old chunk stays unused. The new one starts on a 2 MB boundary, so offset 0
    // meets every permitted alignment.
    if (used_ + bytes > chunkSize) {
        if (chunks_.size() == maxChunks) throw std::bad_alloc();
        chunks_.reserve(chunks_.size() + 1);
        chunks_.push_back(
            static_cast<char*>(::operator new(chunkSize, std::align_val_t(hugePage))));
        adviseHugePages(chunks_.back(), chunkSize);
        used_ = 0;
    }
    void* p = chunks_.back() + used_;
    used_ += bytes;
    return p;
}

void ProgramBuilder::BodyStore::clear() {
    // Nodes own memory outside the chunks, such as head lists, so they are released before their
    // storage goes. An index marked noRef has no node.
    for (uint32 ref : refs_) {
        if (ref != noRef) at(ref)->release();
    }
    refs_.freeMemory();
    for (char* c : chunks_) ::operator delete(c, std::align_val_t(hugePage));
    for (char* c : ownBlocks_) ::operator delete(c, std::align_val_t(hugePage));
    std::vector<char*>().swap(chunks_);
    std::vector<char*>().swap(ownBlocks_);
    std::vector<PrgBodyNode*>().swap(own_);
    // A full offset makes the next allocate open a chunk, as there is none left to use.
    used_ = chunkSize;
}

// Adds whole pages, allocated as one run, and leaves the existing ones in place. References to
// atom nodes therefore survive growth. A smaller n changes nothing.
void ProgramBuilder::AtomStore::grow(uint32 n) {
    const size_t have = pages_.size() << pageBits;
    if (n > have) {
        const size_t missing = (n - have + pageMask) >> pageBits;
        pages_.reserve(pages_.size() + missing);
        runs_.reserve(runs_.size() + 1);
        runs_.emplace_back(new PrgAtomNode[missing << pageBits]);
        for (size_t i = 0; i != missing; ++i) {
            pages_.push_back(runs_.back().get() + (i << pageBits));
        }
    }
    if (n > size_) size_ = n;
}

void ProgramBuilder::AtomStore::shrink(uint32 n) {
    // The pages are kept, and grow hands their nodes out again without resetting them, so they
    // have to be put back to the default state here.
    for (Var a = n; a < size_; ++a) (*this)[a] = PrgAtomNode();
    if (n < size_) size_ = n;
}

void ProgramBuilder::AtomStore::clear() {
    std::vector<PrgAtomNode*>().swap(pages_);
    std::vector<std::unique_ptr<PrgAtomNode[]>>().swap(runs_);
    size_ = 0;
}

ProgramBuilder::ProgramBuilder()
    : atomIndex_(nullptr), ufs_(nullptr), eqIters_(5), extMode_(ext_no), frozen_(false) {}

ProgramBuilder::~ProgramBuilder() { disposeProgram(true); }

// The old program goes first, and with it a previous unfounded checker that the builder owned. The
// new ufs passes into the builder's ownership. The index is kept by address only and must outlive
// its use here.
ProgramBuilder& ProgramBuilder::startProgram(AtomIndex& index, DefaultUnfoundedCheck* ufs,
                                             uint32 eqIters) {
    disposeProgram(true);
    index.clear();
    // Atom 0 is not a program atom: setConflict uses it to mark the program as contradictory.
    atoms_.grow(1);
    atomIndex_ = &index;
    ufs_ = ufs;
    ownsUfs_ = ufs != nullptr;
    eqIters_ = eqIters;
    frozen_ = false;
    stats_.sccs = ufs ? 0 : PrgNode::noScc;
    return *this;
}

void ProgramBuilder::disposeProgram(bool full) {
    bodies_.clear();
    bodyIndex_.clear();
    minimize_.reset();
    extended_.clear();
    initialSupp_.freeMemory();
    rule_.clear();
    stats_.reset();
    if (full) {
        atoms_.clear();
        if (ownsUfs_) ufs_->destroy();
        ufs_ = nullptr;
        ownsUfs_ = false;
        compute_.freeMemory();
        vars_.clear();
        ruleState_.reset();
        incData_.reset();
        auxStart_ = 0;
        frozen_ = false;
    }
}

Var ProgramBuilder::newAtom() {
    if (numAtoms() == UINT32_MAX) throw std::bad_alloc();
    atoms_.grow(numAtoms() + 1);
    return numAtoms() - 1;
}

// Makes sure that the atom exists and returns its node. The limit keeps atom + 1 from wrapping to
// 0, which would leave the store too small for the access.
PrgAtomNode& ProgramBuilder::resize(Var atom) {
    if (atom >= atoms_.size()) {
        if (atom == UINT32_MAX) throw std::bad_alloc();
        atoms_.grow(atom + 1);
    }
    return atoms_[atom];
}

ProgramBuilder& ProgramBuilder::setAtomName(Var atom, const char* name) {
    resize(atom);
    atomIndex_->addUnsorted(atom, name ? name : "");
    return *this;
}

ProgramBuilder& ProgramBuilder::setCompute(Var atom, bool pos) {
    PrgAtomNode& a = resize(atom);
    compute_.push_back(Literal(atom, !pos));
    if (!a.setValue(pos ? value_weak_true : value_false)) setConflict();
    return *this;
}

void ProgramBuilder::setConflict() { atoms_[0].setValue(value_true); }

// Tells whether a rule enters the graph as it is. Basic and optimize rules always do. In the
// integrity mode all rules do at first, and preprocessProgram transforms some later. The default
// case transforms a cardinality or weight rule only if that needs no auxiliary atoms.
bool ProgramBuilder::handleNatively(const PrgRule& r) const {
    const RuleType t = r.type();
    if (extMode_ == ext_no || extMode_ == ext_integ || t == basicRule || t == optimizeRule) {
        return true;
    }
    switch (extMode_) {
    case ext_all:
        return false;
    case ext_choice:
        return t != choiceRule;
    case ext_card:
        return t != cardinalityRule;
    case ext_weight:
        return t == choiceRule;
    default:
        return t == choiceRule || !transformNoAux(r);
    }
}

void ProgramBuilder::clearRuleState(const PrgRule& r) {
    for (Var h : r.heads) ruleState_.clear(h);
    for (const WeightLiteral& x : r.body) ruleState_.clear(x.lit.var());
}

// The rule is consumed: simplification rewrites it, and the paths below may take its contents by
// swap. simplify leaves marks in ruleState_, and each path must clear them before the next rule
// arrives.
ProgramBuilder& ProgramBuilder::addRule(PrgRule& r) {
    assert(!frozen_);
    const PrgRule::RData rd = r.simplify(ruleState_);
    if (r.type() == endRule) {
        clearRuleState(r);
        return *this;
    }
    ++stats_.rules[0];
    ++stats_.rules[r.type()];
    if (handleNatively(r)) {
        // The marks are still set here on purpose, because equalBody compares bodies through them.
        addRuleImpl(r, rd);
        return *this;
    }
    clearRuleState(r);
    // The atoms exist before the transformation creates auxiliary ones.
    for (Var h : r.heads) resize(h);
    for (const WeightLiteral& x : r.body) resize(x.lit.var());
    if (r.type() != choiceRule && transformNoAux(r)) {
        transformNow(r);
    } else {
        // Such rules wait until preprocessProgram, so that auxiliary atoms get numbers behind all
        // atoms of the program.
        extended_.emplace_back(new PrgRule());
        extended_.back()->swap(r);
    }
    return *this;
}

void ProgramBuilder::prefetchRule(const PrgRule& r) const {
    for (Var h : r.heads) atoms_.prefetch(h);
    uint32 hash = 0; // the body's hash unless simplification changes the body
    for (const WeightLiteral& x : r.body) {
        atoms_.prefetch(x.lit.var());
        // The hash is a plain sum, so the order of the literals does not matter. Weight bodies are
        // left out below because findOrCreateBody does not look them up.
        hash += hashLit(x.lit);
    }
    if (r.type() != weightRule) bodyIndex_.prefetch(hash);
}

void ProgramBuilder::addRuleImpl(PrgRule& r, const PrgRule::RData& rd) {
    if (r.type() == optimizeRule) {
        for (const WeightLiteral& x : r.body) {
            resize(x.lit.var());
            ruleState_.clear(x.lit.var());
        }
        std::unique_ptr<MinimizeRule> m(new MinimizeRule());
        m->lits.swap(r.body);
        // The rule is put in front of the list, so the newest one comes first.
        m->next = std::move(minimize_);
        minimize_ = std::move(m);
        return;
    }
    uint32 id;
    PrgBodyNode* b = findOrCreateBody(r, rd, id);
    // This comes before the heads are linked: a false body drops the heads it had and gets no new
    // ones.
    if (b->value() == value_false || rd.value == value_false) setBodyFalse(id);
    const bool bodyFalse = b->value() == value_false;
    for (Var h : r.heads) {
        if (!bodyFalse) {
            PrgAtomNode& a = resize(h);
            if (r.body.empty()) a.setIgnore(true);
            // Each link is stored on both sides, once in the body's heads and once in the atom's
            // preds. setBodyFalse relies on these pairs to undo them.
            b->heads.push_back(h);
            a.preds.push_back(id);
        }
        ruleState_.clear(h);
    }
    // A contradicting value is found again, as a conflict, by preprocessing.
    if (rd.value != value_free) b->setValue(rd.value);
}

// Needs the rule's marks in ruleState_. With equal sizes and no literal occurring twice, finding
// each goal of b among the marks proves that the sets are equal, whatever their order. Weights are
// not compared.
bool ProgramBuilder::equalBody(const PrgBodyNode& b, const PrgRule& r,
                               const PrgRule::RData& rd) const {
    if (b.rtype() != r.type() || b.size() != r.body.size() || b.posSize() != rd.posSize ||
        b.bound() != r.bound()) {
        return false;
    }
    for (uint32 i = 0; i != b.size(); ++i) {
        if (!ruleState_.inBody(b.goal(i))) return false;
    }
    return true;
}

// Clears the marks of the body atoms on both paths; those of the heads are left to the caller.
// Weight rules skip the search and always get a new node, since equalBody would treat bodies with
// different weights as equal.
PrgBodyNode* ProgramBuilder::findOrCreateBody(const PrgRule& r, const PrgRule::RData& rd,
                                              uint32& id) {
    if (r.type() != weightRule) {
        id =
            bodyIndex_.find(rd.hash, [&](uint32 cand) { return equalBody(*bodies_[cand], r, rd); });
        if (id != BodyIndex::none) {
            for (const WeightLiteral& x : r.body) ruleState_.clear(x.lit.var());
            return bodies_[id];
        }
    }
    id = bodies_.size();
    if (id == BodyIndex::none) throw std::bad_alloc();
    const bool ext = PrgBodyNode::isExtended(r);
    PrgBodyNode* b = bodies_.append(PrgBodyNode::allocSize(r.body.size(), ext),
                                    ext ? alignof(PrgBodyNode::Extended) : alignof(PrgBodyNode),
                                    [&](void* mem) { return PrgBodyNode::construct(mem, r, rd); });
    for (const WeightLiteral& x : r.body) {
        const Var a = x.lit.var();
        PrgAtomNode& node = resize(a);
        ruleState_.clear(a);
        if (!x.lit.sign()) {
            // Positive occurrences are always recorded, negative ones only when equivalence
            // preprocessing is switched on.
            node.posDep.push_back(id);
        } else if (eqIters_ > 0) {
            node.negDep.push_back(id);
        }
    }
    bodyIndex_.insert(rd.hash, id);
    if (b->isSupported()) initialSupp_.push_back(id);
    return b;
}

void ProgramBuilder::setBodyFalse(uint32 id) {
    PrgBodyNode& b = *bodies_[id];
    for (Var h : b.heads) {
        NodeList& preds = atoms_[h].preds;
        Var* it = std::find(preds.begin(), preds.end(), id);
        // The order of preds carries no meaning, so the last entry fills the gap. One occurrence
        // is removed for each entry in heads, which also covers heads that were added repeatedly.
        if (it != preds.end()) {
            *it = preds.back();
            preds.pop_back();
        }
    }
    b.heads.clear();
    b.setValue(value_false);
}

// Finds the representative, then points each atom on the way directly at it. In the chain 7 to 5
// to 3, atom 7 is redirected to 3 and later lookups take one step.
Var ProgramBuilder::getEqAtom(Var a) {
    Var r = a;
    while (atoms_[r].eq()) r = atoms_[r].id();
    while (atoms_[a].eq() && atoms_[a].id() != r) {
        const Var next = atoms_[a].id();
        atoms_[a].setId(r);
        a = next;
    }
    return r;
}

// The atom a must not itself be the representative of eq: linked to itself, it would make
// getEqAtom loop forever.
bool ProgramBuilder::mergeEqAtoms(Var a, Var eq) {
    const Var r = getEqAtom(eq);
    PrgAtomNode& x = atoms_[a];
    PrgAtomNode& rep = atoms_[r];
    // The flag has to be passed on before x is marked as ignored below, or every representative
    // would inherit it.
    if (x.ignore()) rep.setIgnore(true);
    if (!mergeValues(x, rep)) {
        setConflict();
        return false;
    }
    x.setEq(true);
    x.setIgnore(true);
    x.setId(r);
    ++stats_.eqAtoms;
    return true;
}

namespace {
// Brings both nodes to the stronger value and returns false if setValue rejects it. A definite
// value of a goes to r, and a weak one fills a free r. Otherwise a takes over r's value: a free
// and r weakly true makes both weakly true.
template <class Node> bool combineValues(Node& a, Node& r) {
    if (a.value() == r.value()) return true;
    if (a.value() == value_true || a.value() == value_false) return r.setValue(a.value());
    if (r.value() == value_free) return r.setValue(a.value());
    return a.setValue(r.value());
}
} // namespace

bool mergeValues(PrgAtomNode& a, PrgAtomNode& r) { return combineValues(a, r); }
bool mergeValues(PrgBodyNode& a, PrgBodyNode& r) { return combineValues(a, r); }

// Everything of endProgram before the translation.
void ProgramBuilder::releasePreprocessingData() {
    for (Var a = 0; a != numAtoms(); ++a) {
        atoms_[a].posDep.freeMemory();
        // From here on negDep tells only whether an atom had negative occurrences, not which
        // bodies they are in.
        atoms_[a].negDep.shrinkInPlace(1);
    }
    initialSupp_.freeMemory();
}

bool ProgramBuilder::preprocessProgram(Solver& s, bool backprop) {
    assert(!frozen_);
    const Var firstAtom = startAtom(), firstVar = startVar();
    // Taken before transformExtended, which may add atoms: those from auxStart_ on are auxiliary.
    auxStart_ = numAtoms();
    transformExtended();
    stats_.atoms = numAtoms() - firstAtom;
    stats_.bodies = numBodies();
    // A search stopped on a model left the solver above level 0. A step
    // that failed left a conflict at level 0 or, when its preprocessing
    // failed, no variables: it had no answer set, and neither has any
    // later step.
    if (incData_ && s.decisionLevel() != 0 && !s.clearAssumptions()) setConflict();
    if (incData_ && (s.hasConflict() || s.numVars() + 1 != firstVar)) setConflict();
    updateFrozenAtoms(s);
    frozen_ = true;
    if (hasConflict()) return false;
    Preprocessor p(*this, backprop);
    if (!(eqIters_ > 0 ? p.preprocessEq(eqIters_) : p.preprocessSimple())) return false;
    if (extMode_ == ext_integ || extMode_ == ext_dynamic) {
        // Atom 0 always exists, so the subtraction does not go below 0. With 101 atoms the limit
        // is 200; from 7501 atoms on it is 15000.
        transformIntegrity(std::min(2 * numAtoms() - 2, 15000u));
    }
    releasePreprocessingData();
    // The solver gets its variables only after preprocessing has succeeded. An earlier return
    // leaves it without them, which the check above notices in the next step.
    vars_.addTo(s, firstVar);
    atomIndex_->sortUnsorted();
    bodyIndex_.clear();
    // Counted again because the integrity transformation can have added atoms.
    stats_.atoms = numAtoms() - firstAtom;
    return true;
}

} // namespace Brelt
