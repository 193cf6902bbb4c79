// The unfounded-set check of programs with positive loops: every atom of a
// loop keeps a source body, and atoms left without one are falsified with
// loop nogoods as reasons. It runs as a post propagator after unit
// propagation, so that it sees every body that propagation made false.

#include "unfounded_check.h"

#include "dependency_graph.h"
#include "interrupt.h"
#include "loop_formula.h"
#include "program_builder.h"
#include "solver.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <functional>
#include <new>

namespace Brelt {

// ---------------------------------------------------------------------------
// Nodes
// ---------------------------------------------------------------------------

// What atom and body nodes share. Flag A: an atom is in pending, a body is
// picked by the reason computation. Flag B: an atom is in ufs, a body is a
// UfsAggregate.
struct DefaultUnfoundedCheck::UfsNode {
    UfsNode(Literal p, uint32 c) : lit(p), scc(c), flagA(0), flagB(0) {}
    Literal lit;
    uint32 scc : 30;
    uint32 flagA : 1;
    uint32 flagB : 1;
};

// preds: the bodies that can derive the atom, those of other components
// first; succs: the bodies of the atom's own component in which it occurs
// positively. Both lists end with a null entry. source: the body the atom
// points to, bit 0 set while that source is not valid; 1 = no body at all.
class DefaultUnfoundedCheck::UfsAtomNode : public UfsNode {
public:
    static constexpr uintptr_t invalidBit = 1u;

    UfsAtomNode(Literal p, uint32 c) : UfsNode(p, c), preds(nullptr), succs(nullptr), source(1) {}
    bool hasSource() const { return (source & invalidBit) == 0; }
    UfsBodyNode* sourceBody() const { return reinterpret_cast<UfsBodyNode*>(source & ~invalidBit); }
    void setSource(UfsBodyNode* b) { source = reinterpret_cast<uintptr_t>(b); }
    void markSourceInvalid() { source |= invalidBit; }
    void markSourceValid() { source &= ~invalidBit; }

    UfsBodyNode** preds;
    UfsBodyNode** succs;
    uintptr_t source;
};

// preds: the positive body atoms of the body's own component; heads: the
// head atoms that have a node, those of the body's own component first.
// count: atoms whose source field points to this body, valid or not, so
// that a body that becomes false knows whether anyone must look again.
class DefaultUnfoundedCheck::UfsBodyNode : public UfsNode {
public:
    UfsBodyNode(Literal p, uint32 c) : UfsNode(p, c), preds(nullptr), heads(nullptr), count(0) {}
    virtual ~UfsBodyNode() = default;
    virtual bool isValidSource(const DefaultUnfoundedCheck& c) = 0;
    // Pred a got a valid source; true if the body became a valid source by it.
    virtual bool atomSourced(const UfsAtomNode& a) = 0;
    // Pred a lost its source; true if the body stopped being a valid source by it.
    virtual bool atomUnsourced(const UfsAtomNode& a) = 0;
    // Appends the preds without valid source that could make the body valid to ufs.
    virtual void enqueueUnsourced(DefaultUnfoundedCheck& c) = 0;
    // A literal watched for the body became true.
    virtual void onWatch(DefaultUnfoundedCheck&, Literal, uint32) {}
    // Adds what keeps this body from supporting the current unfounded set.
    virtual void doAddIfReason(DefaultUnfoundedCheck& c) = 0;

    bool isAggregate() const { return flagB != 0; }
    bool ownScc(const UfsNode& n) const { return n.scc == scc; }

    UfsAtomNode** preds;
    UfsAtomNode** heads;
    int32 count;
};

// A conjunction: basic and choice bodies, and every body outside a
// component. lower: preds without valid source.
class DefaultUnfoundedCheck::UfsNormal final : public UfsBodyNode {
public:
    UfsNormal(Literal p, uint32 c, uint32 unsourced) : UfsBodyNode(p, c), lower(unsourced) {}
    bool isValidSource(const DefaultUnfoundedCheck&) override { return lower == 0; }
    bool atomSourced(const UfsAtomNode&) override { return --lower == 0; }
    bool atomUnsourced(const UfsAtomNode&) override { return ++lower == 1; }
    void enqueueUnsourced(DefaultUnfoundedCheck& c) override {
        for (UfsAtomNode** a = preds; *a; ++a) {
            if (!(*a)->hasSource()) c.enqueueUfs(*a);
        }
    }
    // Choice bodies watch their heads: a false head keeps no source from here.
    void onWatch(DefaultUnfoundedCheck& c, Literal, uint32 i) override {
        UfsAtomNode* h = heads[i];
        if (h->hasSource() && h->sourceBody() == this) {
            h->markSourceInvalid();
            c.sourceQueue_.push_back(h);
        }
    }
    void doAddIfReason(DefaultUnfoundedCheck& c) override {
        if (!c.isFalse(lit)) return;
        for (UfsAtomNode** a = preds; *a; ++a) {
            if ((*a)->flagB && !c.isFalse((*a)->lit)) return; // depends on the set
        }
        c.addReasonLit(lit, this);
    }

private:
    uint32 lower;
};

// A cardinality or weight body of a component. Its external elements are
// the positive literals of atoms outside the component and all negative
// literals; preds are kept sorted by address, so that a pred's entry is
// found by binary search. Counted elements are not false and, for preds,
// have a valid source; lower is the weight still missing to the bound.
// Counting is lazy: an element is counted when it is needed, uncounted at
// once when it is lost.
class DefaultUnfoundedCheck::UfsAggregate final : public UfsBodyNode {
public:
    struct Element {
        Literal lit;
        int32 weight;
        uint32 counted;
    };

    UfsAggregate(Literal p, uint32 c) : UfsBodyNode(p, c) { flagB = 1; }

    bool isValidSource(const DefaultUnfoundedCheck& c) override {
        countInExternal(c);
        for (uint32 j = 0; j != numPreds && lower > 0; ++j) {
            if (!pw[j].counted && preds[j]->hasSource() && !c.isFalse(preds[j]->lit))
                countIn(pw[j]);
        }
        return lower <= 0;
    }
    bool atomSourced(const UfsAtomNode& a) override {
        if (lower <= 0) return false;
        Element& e = pw[posOf(a)];
        if (e.counted) return false;
        countIn(e);
        return lower <= 0;
    }
    bool atomUnsourced(const UfsAtomNode& a) override {
        Element& e = pw[posOf(a)];
        if (!e.counted) return false;
        const bool wasValid = lower <= 0;
        countOut(e);
        return wasValid && lower > 0;
    }
    void enqueueUnsourced(DefaultUnfoundedCheck& c) override {
        for (uint32 j = 0; j != numPreds; ++j) {
            if (!pw[j].counted && !preds[j]->hasSource()) c.enqueueUfs(preds[j]);
        }
    }
    // data = 2j + 1: external element j became false; data = 2j: pred j did.
    // The counts change only once the check runs (countOutLost): a conflict
    // before it drops the queues, and an element counted out here would
    // stay out after the backjump while the heads kept this body as their
    // valid source.
    void onWatch(DefaultUnfoundedCheck& c, Literal, uint32 data) override {
        if ((data & 1u) != 0 && ext[data >> 1].counted) {
            c.lostElements_.push_back(LostElement{this, data >> 1});
        } else if (lower > 0 && count > 0) {
            c.invalidBodies_.push_back(this);
        }
    }
    // External element j, counted when it became false, is out; the body
    // keeps its heads if the other elements still reach the bound.
    void countOutLost(DefaultUnfoundedCheck& c, uint32 j) {
        if (!ext[j].counted || !c.isFalse(ext[j].lit)) return;
        countOut(ext[j]);
        countInExternal(c);
        if (lower > 0 && count > 0) c.invalidBodies_.push_back(this);
    }
    void doAddIfReason(DefaultUnfoundedCheck& c) override {
        if (c.isFalse(lit)) {
            // The false body matters only if it could reach its bound
            // without the atoms of the set.
            int64 d = lower;
            for (uint32 j = 0; j != numExt; ++j) d -= ext[j].counted ? 0 : ext[j].weight;
            for (uint32 j = 0; j != numPreds; ++j) {
                if (!pw[j].counted && (!preds[j]->flagB || c.isFalse(preds[j]->lit)))
                    d -= pw[j].weight;
            }
            if (d < 1) c.addReasonLit(lit, this);
            return;
        }
        // Not false, but too weak without the set: the false elements are why.
        for (uint32 j = 0; j != numExt; ++j) {
            if (c.isFalse(ext[j].lit)) c.addReasonLit(ext[j].lit, this);
        }
        for (uint32 j = 0; j != numPreds; ++j) {
            if (!pw[j].counted && c.isFalse(preds[j]->lit)) c.addReasonLit(preds[j]->lit, this);
        }
    }

    uint32 posOf(const UfsAtomNode& a) const {
        const UfsAtomNode* p = &a;
        UfsAtomNode** it =
            std::lower_bound(preds, preds + numPreds, p, std::less<const UfsAtomNode*>());
        assert(it != preds + numPreds && *it == p);
        return static_cast<uint32>(it - preds);
    }
    // Counts external elements that are not false until the bound is reached.
    void countInExternal(const DefaultUnfoundedCheck& c) {
        for (uint32 j = 0; j != numExt && lower > 0; ++j) {
            if (!ext[j].counted && !c.isFalse(ext[j].lit)) countIn(ext[j]);
        }
    }
    void countIn(Element& e) {
        e.counted = 1;
        lower -= e.weight;
    }
    void countOut(Element& e) {
        e.counted = 0;
        lower += e.weight;
    }

    int64 lower = 0;
    Element* ext = nullptr;
    Element* pw = nullptr; // weight and counted mark of each pred
    uint32 numExt = 0;
    uint32 numPreds = 0;
};

// ---------------------------------------------------------------------------
// Arena
// ---------------------------------------------------------------------------

void* DefaultUnfoundedCheck::Arena::allocate(size_t bytes) {
    static const size_t chunkBytes = size_t(1) << 20;
    bytes = (bytes + 7) & ~size_t(7);
    if (size_ - used_ < bytes) {
        size_ = std::max(bytes, chunkBytes);
        chunks_.emplace_back(new char[size_]);
        used_ = 0;
    }
    void* p = chunks_.back().get() + used_;
    used_ += bytes;
    return p;
}

template <class T> T** DefaultUnfoundedCheck::Arena::list(const std::vector<T*>& v) {
    T** out = static_cast<T**>(allocate((v.size() + 1) * sizeof(T*)));
    std::copy(v.begin(), v.end(), out);
    out[v.size()] = nullptr;
    return out;
}

void DefaultUnfoundedCheck::Arena::clear() {
    chunks_.clear();
    used_ = size_ = 0;
}

// ---------------------------------------------------------------------------
// Construction
// ---------------------------------------------------------------------------

// Edges collected while the graph is built: (from << 32) | to.
struct DefaultUnfoundedCheck::InitScratch {
    std::vector<uint64> headOf;              // body node, head atom node
    std::vector<uint64> predOf;              // pred atom node, body node
    std::vector<const PrgBodyNode*> prgBody; // the program body of each new body node
    struct PredEntry {
        UfsAtomNode* node;
        int32 weight;
        uint32 index; // of the node in atoms
    };
    std::vector<PredEntry> preds;
    std::vector<UfsAggregate::Element> ext;
};

DefaultUnfoundedCheck::DefaultUnfoundedCheck(ReasonStrategy r)
    : solver_(nullptr), strategy_(r), reasonForm_(false) {}

DefaultUnfoundedCheck::~DefaultUnfoundedCheck() { clear(); }

void DefaultUnfoundedCheck::clear() {
    for (UfsBodyNode* b : bodies_) b->~UfsBodyNode();
    atoms_.freeMemory();
    bodies_.freeMemory();
    arena_.clear();
    invalidBodies_.freeMemory();
    lostElements_.freeMemory();
    watches_.freeMemory();
    sourceQueue_.freeMemory();
    pending_.items.freeMemory();
    pending_.head = 0;
    ufs_.items.freeMemory();
    ufs_.head = 0;
    rest_.freeMemory();
    pickedBodies_.freeMemory();
    markedLits_.freeMemory();
    loopAtoms_.freeMemory();
    std::vector<LitVec>().swap(reasons_);
    creator_.start();
}

void DefaultUnfoundedCheck::startInit(Solver& s) {
    solver_ = &s;
    creator_.setSolver(s);
}

DefaultUnfoundedCheck::UfsAtomNode* DefaultUnfoundedCheck::nodeOf(const PrgNode& atom) const {
    return atom.scc() != PrgNode::noScc && atom.id() < atoms_.size() ? atoms_[atom.id()] : nullptr;
}

void DefaultUnfoundedCheck::addWatch(Literal p, UfsBodyNode* n, uint32 data) {
    solver_->addWatch(p, this, 2 * watches_.size() + 1);
    watches_.push_back(Watch{n, data});
}

bool DefaultUnfoundedCheck::isFalse(Literal p) const { return solver_->isFalse(p); }

// The node of program body b, created on first request: the SCC computation
// leaves every body of the graph with the id finished, a node's body gets
// the node's index as id.
uint32 DefaultUnfoundedCheck::addBody(ProgramBuilder& prg, PrgBodyNode& b, InitScratch& x) {
    using PredEntry = InitScratch::PredEntry;
    if (b.id() != ProgramBuilder::CycleChecker::finished) return b.id();
    const uint32 index = bodies_.size();
    const bool inScc = b.scc() != PrgNode::noScc;
    const bool aggregate = inScc && b.extended();
    x.preds.clear();
    x.ext.clear();
    int64 lower = b.bound();
    for (uint32 i = 0; i != b.size(); ++i) {
        const Literal g = b.goal(i);
        const PrgAtomNode& a = *prg.getAtom(prg.getEqAtom(g.var()));
        const Literal p = g.sign() ? ~a.literal() : a.literal();
        const int32 w = b.weight(i);
        if (isFalse(p) || (aggregate && w <= 0)) continue;
        UfsAtomNode* n = !g.sign() && inScc && a.scc() == b.scc() ? nodeOf(a) : nullptr;
        if (n) {
            x.preds.push_back(PredEntry{n, w, a.id()});
        } else if (aggregate) {
            x.ext.push_back(UfsAggregate::Element{p, w, 1});
            lower -= w;
        }
    }
    // A goal given twice is one pred with the summed weight; one weight of
    // INT32_MAX reaches any bound already.
    std::sort(x.preds.begin(), x.preds.end(),
              [](const PredEntry& l, const PredEntry& r) { return l.index < r.index; });
    uint32 j = 0;
    for (uint32 i = 0; i != x.preds.size(); ++i) {
        if (j != 0 && x.preds[j - 1].index == x.preds[i].index) {
            const int64 sum = int64(x.preds[j - 1].weight) + x.preds[i].weight;
            x.preds[j - 1].weight = int32(std::min<int64>(sum, INT32_MAX));
        } else {
            x.preds[j++] = x.preds[i];
        }
    }
    x.preds.resize(j);
    std::sort(x.preds.begin(), x.preds.end(), [](const PredEntry& l, const PredEntry& r) {
        return std::less<const UfsAtomNode*>()(l.node, r.node);
    });
    std::vector<UfsAtomNode*> preds;
    uint32 unsourced = 0;
    for (const PredEntry& pr : x.preds) {
        preds.push_back(pr.node);
        unsourced += !pr.node->hasSource();
        x.predOf.push_back((uint64(pr.index) << 32) | index);
    }
    UfsBodyNode* node;
    if (aggregate) {
        UfsAggregate* g =
            new (arena_.allocate(sizeof(UfsAggregate))) UfsAggregate(b.literal(), b.scc());
        g->preds = arena_.list(preds);
        g->numPreds = static_cast<uint32>(preds.size());
        g->numExt = static_cast<uint32>(x.ext.size());
        g->pw = static_cast<UfsAggregate::Element*>(
            arena_.allocate(g->numPreds * sizeof(UfsAggregate::Element)));
        g->ext = static_cast<UfsAggregate::Element*>(
            arena_.allocate(g->numExt * sizeof(UfsAggregate::Element)));
        std::copy(x.ext.begin(), x.ext.end(), g->ext);
        g->lower = lower;
        for (uint32 k = 0; k != g->numPreds; ++k) {
            g->pw[k] = UfsAggregate::Element{preds[k]->lit, x.preds[k].weight, 0};
            addWatch(~preds[k]->lit, g, 2 * k);
        }
        // An element outside the component may occur in no other constraint;
        // frozen, it keeps a value in the search that the watch reports.
        for (uint32 k = 0; k != g->numExt; ++k) {
            addWatch(~g->ext[k].lit, g, 2 * k + 1);
            solver_->setFrozen(g->ext[k].lit.var(), true);
        }
        node = g;
    } else {
        node = new (arena_.allocate(sizeof(UfsNormal))) UfsNormal(b.literal(), b.scc(), unsourced);
        node->preds = arena_.list(preds);
    }
    b.setId(index);
    bodies_.push_back(node);
    x.prgBody.push_back(&b);
    solver_->addWatch(~b.literal(), this, 2 * index);
    return index;
}

bool DefaultUnfoundedCheck::endInit(ProgramBuilder& prg, const VarVec& sccAtoms) {
    Solver& s = *solver_;
    const uint32 firstAtom = atoms_.size(), firstBody = bodies_.size();
    VarVec prgAtoms; // the program atom of each new atom node
    for (const Var id : sccAtoms) {
        PrgAtomNode& a = *prg.getAtom(id);
        if (id == 0 || a.scc() == PrgNode::noScc || isFalse(a.literal())) continue;
        a.setId(atoms_.size());
        atoms_.push_back(new (arena_.allocate(sizeof(UfsAtomNode)))
                             UfsAtomNode(a.literal(), a.scc()));
        prgAtoms.push_back(id);
        s.setFrozen(a.var(), true);
    }
    InitScratch x;
    std::vector<UfsBodyNode*> list;
    for (uint32 k = 0; k != prgAtoms.size(); ++k) {
        throwIfInterrupted(k);
        const uint32 ai = firstAtom + k;
        UfsAtomNode* an = atoms_[ai];
        list.clear();
        const NodeList& preds = prg.getAtom(prgAtoms[k])->preds;
        for (const Var id : preds) {
            PrgBodyNode* b = prg.getBody(id);
            while (b->eq()) b = prg.getBody(b->id());
            if (!b->hasVar() || b->ignore() || isFalse(b->literal())) continue;
            const uint32 bi = addBody(prg, *b, x);
            UfsBodyNode* bn = bodies_[bi];
            if (bn->flagA) continue; // the same body twice
            bn->flagA = 1;
            list.push_back(bn);
            x.headOf.push_back((uint64(bi) << 32) | ai);
        }
        for (UfsBodyNode* bn : list) bn->flagA = 0;
        std::stable_partition(list.begin(), list.end(),
                              [an](const UfsBodyNode* b) { return b->scc != an->scc; });
        an->preds = arena_.list(list);
    }
    // Head lists, first sources, and the head watches of choice bodies.
    std::sort(x.headOf.begin(), x.headOf.end());
    std::vector<UfsAtomNode*> heads;
    for (uint32 bi = firstBody, e = 0; bi != bodies_.size(); ++bi) {
        throwIfInterrupted(bi);
        UfsBodyNode* b = bodies_[bi];
        heads.clear();
        for (; e != x.headOf.size() && (x.headOf[e] >> 32) == bi; ++e) {
            heads.push_back(atoms_[uint32(x.headOf[e])]);
        }
        std::stable_partition(heads.begin(), heads.end(),
                              [b](const UfsAtomNode* h) { return b->ownScc(*h); });
        b->heads = arena_.list(heads);
        const bool valid = b->isValidSource(*this);
        for (UfsAtomNode* h : heads) {
            if (!b->ownScc(*h) || valid) setSource(b, h);
        }
        if (x.prgBody[bi - firstBody]->type() == PrgBodyNode::choiceBody) {
            for (uint32 i = 0; i != heads.size(); ++i) addWatch(~heads[i]->lit, b, i);
        }
        s.setFrozen(b->lit.var(), true);
    }
    // Successor lists.
    std::sort(x.predOf.begin(), x.predOf.end());
    std::vector<UfsBodyNode*> succs;
    for (uint32 ai = firstAtom, e = 0; ai != atoms_.size(); ++ai) {
        throwIfInterrupted(ai);
        succs.clear();
        for (; e != x.predOf.size() && (x.predOf[e] >> 32) == ai; ++e) {
            succs.push_back(bodies_[uint32(x.predOf[e])]);
        }
        atoms_[ai]->succs = arena_.list(succs);
    }
    propagateSource(false);
    for (uint32 ai = firstAtom; ai != atoms_.size(); ++ai) {
        const UfsAtomNode* a = atoms_[ai];
        if (!a->hasSource() && !s.force(~a->lit, Antecedent())) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Sources
// ---------------------------------------------------------------------------

PropResult DefaultUnfoundedCheck::propagate(const Literal& p, uint32& data, Solver&) {
    if ((data & 1u) == 0) {
        UfsBodyNode* b = bodies_[data >> 1];
        if (b->count > 0) invalidBodies_.push_back(b);
    } else {
        const Watch& w = watches_[data >> 1];
        w.node->onWatch(*this, p, w.data);
    }
    return PropResult(true, true);
}

void DefaultUnfoundedCheck::setSource(UfsBodyNode* b, UfsAtomNode* a) {
    if (a->hasSource() || isFalse(a->lit)) return;
    ++b->count;
    if (UfsBodyNode* old = a->sourceBody()) --old->count;
    a->setSource(b);
    sourceQueue_.push_back(a);
}

// Every head pointing to b loses its source and must look for a new one.
void DefaultUnfoundedCheck::invalidateHeads(UfsBodyNode* b) {
    for (UfsAtomNode** x = b->heads; *x; ++x) {
        UfsAtomNode* h = *x;
        if (h->sourceBody() != b) continue;
        if (h->hasSource()) {
            h->markSourceInvalid();
            sourceQueue_.push_back(h);
        }
        if (!h->flagA) {
            h->flagA = 1;
            pending_.push(h);
        }
    }
}

// Tells the successors of every atom in sourceQueue that the atom gained or
// lost its source, and so on for the heads whose sources change with them.
// Heads that lose their source go to pending when enqueueAll is set or the
// body is an aggregate that may still hold; a basic body that is invalid
// only because of an unsourced pred is reached again through that pred.
void DefaultUnfoundedCheck::propagateSource(bool enqueueAll) {
    for (uint32 i = 0; i != sourceQueue_.size(); ++i) {
        UfsAtomNode* a = sourceQueue_[i];
        if (a->hasSource()) {
            for (UfsBodyNode** x = a->succs; *x; ++x) {
                UfsBodyNode* b = *x;
                if (!b->atomSourced(*a) || isFalse(b->lit)) continue;
                for (UfsAtomNode** h = b->heads; *h; ++h) setSource(b, *h);
            }
            continue;
        }
        for (UfsBodyNode** x = a->succs; *x; ++x) {
            UfsBodyNode* b = *x;
            const bool enqueue = enqueueAll || (b->isAggregate() && !isFalse(b->lit));
            if (!b->atomUnsourced(*a)) continue;
            for (UfsAtomNode** y = b->heads; *y && b->ownScc(**y); ++y) {
                UfsAtomNode* h = *y;
                if (h->sourceBody() != b) continue;
                if (h->hasSource()) {
                    h->markSourceInvalid();
                    sourceQueue_.push_back(h);
                }
                if (enqueue && !h->flagA) {
                    h->flagA = 1;
                    pending_.push(h);
                }
            }
        }
    }
    sourceQueue_.clear();
}

void DefaultUnfoundedCheck::enqueueUfs(UfsAtomNode* a) {
    if (a->flagB || isFalse(a->lit)) return;
    a->flagB = 1;
    ufs_.push(a);
}

// Looks for a source of head inside its component, widening the search to
// the unsourced preds of the bodies that cannot serve. True if every atom
// examined got a source; otherwise ufs holds an unfounded set.
bool DefaultUnfoundedCheck::findSource(UfsAtomNode* head) {
    enqueueUfs(head);
    rest_.clear();
    bool found = false;
    while (!ufs_.empty()) {
        UfsAtomNode* a = ufs_.front();
        ufs_.pop();
        if (a->hasSource()) {
            a->flagB = 0;
            continue;
        }
        for (UfsBodyNode** x = a->preds; *x; ++x) {
            UfsBodyNode* b = *x;
            if (isFalse(b->lit)) continue;
            if (!b->ownScc(*a) || b->isValidSource(*this)) {
                a->flagB = 0;
                setSource(b, a);
                propagateSource(false);
                found = true;
                break;
            }
            b->enqueueUnsourced(*this);
        }
        if (!a->hasSource()) rest_.push_back(a);
    }
    uint32 j = 0;
    for (UfsAtomNode* a : rest_) {
        if (found && a->hasSource()) {
            a->flagB = 0;
        } else {
            rest_[j++] = a;
        }
    }
    rest_.resize(j);
    ufs_.items.swap(rest_);
    ufs_.head = 0;
    return ufs_.empty();
}

void DefaultUnfoundedCheck::countOutLostElements() {
    for (const LostElement& e : lostElements_) e.node->countOutLost(*this, e.index);
    lostElements_.clear();
}

bool DefaultUnfoundedCheck::findUnfoundedSet() {
    countOutLostElements();
    if (!sourceQueue_.empty()) propagateSource(true);
    for (UfsBodyNode* b : invalidBodies_) invalidateHeads(b);
    invalidBodies_.clear();
    propagateSource(false);
    while (!pending_.empty()) {
        UfsAtomNode* a = pending_.front();
        pending_.pop();
        a->flagA = 0;
        if (!a->hasSource() && !isFalse(a->lit) && !findSource(a)) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Propagation
// ---------------------------------------------------------------------------

// The post propagators in front of this one, as the solver would run them.
bool DefaultUnfoundedCheck::propagateFront() {
    for (PostPropagator* p = solver_->postHead(); p != this; p = p->next) {
        if (!p->propagateFixpoint(*solver_)) return false;
    }
    return true;
}

bool DefaultUnfoundedCheck::propagate(Solver& s) {
    if (s.strategies.search == SolverStrategies::noLearning) {
        // Nothing is learnt, so no reasons are needed.
        while (findUnfoundedSet()) {
            for (; !ufs_.empty(); ufs_.pop()) {
                UfsAtomNode* a = ufs_.front();
                if (!s.force(~a->lit, Antecedent())) return false;
                a->flagB = 0;
            }
            if (!s.unitPropagate() || !propagateFront()) return false;
        }
        return true;
    }
    while (findUnfoundedSet()) {
        creator_.start(); // a new reason for every set
        for (; !ufs_.empty(); ufs_.pop()) {
            UfsAtomNode* a = ufs_.front();
            if (!isFalse(a->lit) && !assertAtom(a->lit)) return false;
            a->flagB = 0;
        }
        if (!loopAtoms_.empty()) createLoopFormula();
    }
    return true;
}

// The changes in sourceQueue came from assignments that are undone now; the
// other queues are dropped. Atoms that lost their source keep pointing to it
// and are examined again when that body becomes false.
void DefaultUnfoundedCheck::reset() {
    for (; !pending_.empty(); pending_.pop()) pending_.front()->flagA = 0;
    for (; !ufs_.empty(); ufs_.pop()) ufs_.front()->flagB = 0;
    for (UfsAtomNode* a : sourceQueue_) a->markSourceValid();
    sourceQueue_.clear();
    invalidBodies_.clear();
    lostElements_.clear();
    creator_.start();
}

// ---------------------------------------------------------------------------
// Reasons and loop nogoods
// ---------------------------------------------------------------------------

// p is a false literal that keeps body b from supporting the set. Seen marks
// let every literal in once; level-0 literals are marked for good and stay out.
void DefaultUnfoundedCheck::addReasonLit(Literal p, const UfsBodyNode* b) {
    Solver& s = *solver_;
    if (s.seenLit(p)) return;
    s.markSeenLit(p);
    if (p.var() != b->lit.var()) markedLits_.push_back(p);
    if (!reasonForm_) {
        creator_.add(p);
    } else if (p.var() != creator_[0].var()) {
        creator_.add(~p);
    }
}

// The reason of the set in ufs: the false bodies that could support one of
// its atoms without depending on the set.
void DefaultUnfoundedCheck::computeReason() {
    Solver& s = *solver_;
    countOutLostElements(); // the false aggregates below read their counts
    const uint32 scc = ufs_.front()->scc;
    for (uint32 i = ufs_.head; i != ufs_.items.size(); ++i) {
        const UfsAtomNode* a = ufs_.items[i];
        if (isFalse(a->lit)) continue;
        for (UfsBodyNode** x = a->preds; *x; ++x) {
            UfsBodyNode* b = *x;
            if (b->flagA) continue;
            b->flagA = 1;
            pickedBodies_.push_back(b);
            if (b->scc == scc) {
                b->doAddIfReason(*this);
            } else if (isFalse(b->lit)) {
                addReasonLit(b->lit, b);
            }
        }
    }
    for (UfsBodyNode* b : pickedBodies_) {
        b->flagA = 0;
        const Var v = b->lit.var();
        if (s.value(v) != value_free && s.level(v) != 0) s.clearSeen(v);
    }
    for (const Literal p : markedLits_) s.clearSeen(p.var());
    pickedBodies_.clear();
    markedLits_.clear();
}

// Falsifies the atom with literal a (not false) with the reason of the
// current set, computing it first if needed; false on a conflict, which is
// then in the solver's conflict set.
bool DefaultUnfoundedCheck::assertAtom(Literal a) {
    Solver& s = *solver_;
    const bool conflict = s.isTrue(a);
    if (strategy_ == distinct_reason || creator_.size() == 0) {
        creator_.startAsserting(Constraint_t::typeLoop, conflict ? a : ~a);
        reasonForm_ = conflict || strategy_ == only_reason;
        computeReason();
        if (conflict) {
            s.setConflict(creator_.lits());
            creator_.start();
            return false;
        }
    } else if (conflict) {
        if (!loopAtoms_.empty()) createLoopFormula();
        if (reasonForm_) {
            creator_[0] = a;
            s.setConflict(creator_.lits());
        } else {
            markedLits_.push_back(a);
            for (uint32 i = 1; i != creator_.size(); ++i) {
                if (creator_[i].var() != a.var()) markedLits_.push_back(~creator_[i]);
            }
            s.setConflict(markedLits_);
            markedLits_.clear();
        }
        return false;
    }
    bool ok = true;
    if (strategy_ == only_reason) {
        if (reasons_.size() < s.numVars()) reasons_.resize(s.numVars());
        LitVec& r = reasons_[a.var() - 1];
        r.clear();
        for (uint32 i = 1; i != creator_.size(); ++i) r.push_back(creator_[i]);
        ok = s.force(~a, Antecedent(this));
    } else if (strategy_ == shared_reason && creator_.size() > 3) {
        // The loop formula is created once the set is done and becomes the
        // antecedent of all its atoms then.
        loopAtoms_.push_back(~a);
        ok = s.force(~a, Antecedent());
    } else {
        creator_[0] = ~a;
        ok =
            creator_.satisfied() || ClauseCreator::createClause(s, creator_.type(), creator_.lits(),
                                                                creator_.secondWatch());
    }
    if (!ok || !s.unitPropagate() || !propagateFront()) {
        if (!loopAtoms_.empty()) createLoopFormula();
        return false;
    }
    return true;
}

void DefaultUnfoundedCheck::createLoopFormula() {
    Solver& s = *solver_;
    if (loopAtoms_.size() == 1) {
        creator_[0] = loopAtoms_[0];
        Constraint* c = nullptr;
        ClauseCreator::createClause(s, creator_.type(), creator_.lits(), creator_.secondWatch(),
                                    &c);
        if (c) s.assignment().reasons[loopAtoms_[0].var()] = Antecedent(c);
    } else {
        const uint32 n = creator_.size() - 1;
        LoopFormula* f = LoopFormula::newLoopFormula(s, loopAtoms_.size() + n, &creator_[1], n,
                                                     creator_.secondWatch() - 1);
        s.addLearnt(f, loopAtoms_.size() + n, Constraint_t::typeLoop);
        for (const Literal x : loopAtoms_) {
            s.assignment().reasons[x.var()] = Antecedent(f);
            f->addAtom(x, s);
        }
        f->updateHeuristic(s);
    }
    loopAtoms_.clear();
}

void DefaultUnfoundedCheck::reason(const Literal& p, LitVec& out) {
    for (const Literal q : reasons_[p.var() - 1]) out.push_back(q);
}

} // namespace Brelt
