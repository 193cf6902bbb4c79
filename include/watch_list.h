#ifndef BRELT_WATCH_LIST_H
#define BRELT_WATCH_LIST_H

// The watches of one literal in one block of memory, so that a literal costs
// a single pointer while it has none (most literals of a large formula
// during preprocessing, every literal of an eliminated variable).

#include "constraint.h"

#include <cstdlib>
#include <utility>

namespace Brelt {

// A generic watch: con->propagate(p, data, s) runs when p becomes true,
// unless blocker is true. A constraint names as blocker a literal whose truth
// satisfies it, so that the solver can skip the call without touching the
// constraint; constraints that name none get the sentinel's negative literal,
// which is never true. The blocker fills what would otherwise be padding.
// The blocker's flag bit marks a watch of a Clause: the solver propagates it
// through the non-virtual Clause::propagateWatch, which may replace the
// blocker and keeps the flag. Truth tests ignore the flag bit.
struct Watch {
    Constraint* con;
    uint32 data;
    Literal blocker;
    bool isClause() const { return blocker.flagged(); }
};
static_assert(sizeof(Watch) == 2 * sizeof(void*), "a watch is two words");

struct TernaryWatch {
    Literal first;
    Literal second;
};

// A contiguous run of elements inside a watch list.
template <class T> struct WatchRange {
    T* first;
    T* last;
    T* begin() const { return first; }
    T* end() const { return last; }
    uint32 size() const { return static_cast<uint32>(last - first); }
    bool empty() const { return first == last; }
    T& operator[](uint32 i) const { return first[i]; }
};

// Watch lists of one literal x, in the order the solver visits them:
//  binary:  q means x -> q          (clause ~x v q)
//  ternary: (q, r) means x -> q v r (clause ~x v q v r)
//  generic: constraints to call when x becomes true
// Layout: no block while all three are empty; otherwise one allocation of
//   header   counts of the three segments and the payload capacity in bytes
//   binary   4 bytes per literal
//   ternary  8 bytes per pair
//   padding  to a multiple of 8 bytes
//   generic  16 bytes per watch
// Appending a generic watch moves nothing; a binary or ternary entry (added
// while the problem is built, at most one learnt per conflict) shifts the
// segments behind it. Pointers into the block stay valid until an entry is
// added to or removed from this literal's list.
class WatchList {
public:
    WatchList() = default;
    ~WatchList() { std::free(block_); }
    WatchList(WatchList&& o) noexcept : block_(o.block_) { o.block_ = nullptr; }
    WatchList& operator=(WatchList&& o) noexcept {
        std::swap(block_, o.block_);
        return *this;
    }
    WatchList(const WatchList&) = delete;
    WatchList& operator=(const WatchList&) = delete;

    WatchRange<const Literal> binary() const {
        const Literal* b = reinterpret_cast<const Literal*>(payload());
        return {b, b + count(0)};
    }
    WatchRange<const TernaryWatch> ternary() const {
        const TernaryWatch* t = reinterpret_cast<const TernaryWatch*>(payload() + 4 * count(0));
        return {t, t + count(1)};
    }
    WatchRange<Watch> generic() {
        Watch* g = reinterpret_cast<Watch*>(payload() + genericOffset(count(0), count(1)));
        return {g, g + count(2)};
    }
    WatchRange<const Watch> generic() const {
        const Watch* g =
            reinterpret_cast<const Watch*>(payload() + genericOffset(count(0), count(1)));
        return {g, g + count(2)};
    }
    uint32 size() const { return count(0) + count(1) + count(2); }

    void pushBinary(Literal q);
    void pushTernary(TernaryWatch t);
    void pushGeneric(const Watch& w);
    // Order is kept only for the generic segment; a removed binary or ternary
    // entry is replaced by the segment's last one.
    void eraseBinary(uint32 i);
    void eraseTernary(uint32 i);
    void eraseGeneric(uint32 i);
    // Keeps the first n generic watches (the result of an in-place compaction).
    void shrinkGeneric(uint32 n) {
        if (block_) block_->counts[2] = n;
    }
    void clearBinary() { reshape(0, count(1)); }
    void clearTernary() { reshape(count(0), 0); }
    void clearGeneric();
    // Gives back capacity far beyond the need.
    void releaseSlack();

private:
    struct Header {
        uint32 counts[3]; // binary, ternary and generic entries
        uint32 capacity;  // payload bytes
    };
    static uint32 genericOffset(uint32 bin, uint32 tern) { return (4 * bin + 8 * tern + 7) & ~7u; }
    static uint32 bytes(uint32 bin, uint32 tern, uint32 gen) {
        return genericOffset(bin, tern) + uint32(sizeof(Watch)) * gen;
    }
    uint32 count(uint32 k) const { return block_ ? block_->counts[k] : 0; }
    uint32 capacity() const { return block_ ? block_->capacity : 0; }
    char* payload() const { return block_ ? reinterpret_cast<char*>(block_ + 1) : nullptr; }
    void reserve(uint32 need);
    void resizeTo(uint32 cap);
    // Gives the binary and ternary segments new lengths, moving what follows.
    void reshape(uint32 bin, uint32 tern);

    Header* block_ = nullptr;
};
static_assert(sizeof(WatchList) == sizeof(void*), "a literal without watches costs one pointer");

} // namespace Brelt

#endif
