// The rare operations on a literal's watch block: growing it, shifting its
// segments when a binary or ternary entry comes or goes, and giving memory
// back. The solver's loop reads the block only through the inline ranges.

#include "watch_list.h"

#include <new>

namespace Brelt {

void WatchList::resizeTo(uint32 cap) {
    void* b = std::realloc(block_, sizeof(Header) + cap);
    if (!b) throw std::bad_alloc();
    const bool fresh = block_ == nullptr;
    block_ = static_cast<Header*>(b);
    if (fresh) block_->counts[0] = block_->counts[1] = block_->counts[2] = 0;
    block_->capacity = cap;
}

// Grows by half at least, so that appending stays amortized constant.
void WatchList::reserve(uint32 need) {
    const uint32 cap = capacity();
    if (need <= cap) return;
    const uint64 grown = uint64(cap) + cap / 2;
    const uint64 target = grown > need ? grown : need;
    if (target > UINT32_MAX - sizeof(Header)) throw std::bad_alloc();
    resizeTo(static_cast<uint32>(target < 16 ? 16 : target));
}

// Moves the generic segment to the offset the new lengths give it and the
// ternary segment behind the new binary one; the entries that change are the
// caller's to write. Moves the segment further from the start first when the
// segments grow, last when they shrink, so that none overwrites another.
void WatchList::reshape(uint32 bin, uint32 tern) {
    const uint32 b0 = count(0), t0 = count(1), g = count(2);
    if (bin == b0 && tern == t0) return;
    if (bin + tern + g == 0) {
        std::free(block_);
        block_ = nullptr;
        return;
    }
    reserve(bytes(bin, tern, g));
    char* p = payload();
    const uint32 tern0 = 4 * b0, tern1 = 4 * bin;
    const uint32 gen0 = genericOffset(b0, t0), gen1 = genericOffset(bin, tern);
    const uint32 ternBytes = 8 * (t0 < tern ? t0 : tern);
    const size_t genBytes = sizeof(Watch) * g;
    if (gen1 > gen0) {
        std::memmove(p + gen1, p + gen0, genBytes);
        std::memmove(p + tern1, p + tern0, ternBytes);
    } else {
        std::memmove(p + tern1, p + tern0, ternBytes);
        std::memmove(p + gen1, p + gen0, genBytes);
    }
    block_->counts[0] = bin;
    block_->counts[1] = tern;
}

void WatchList::pushBinary(Literal q) {
    const uint32 b = count(0);
    reshape(b + 1, count(1));
    reinterpret_cast<Literal*>(payload())[b] = q;
}

void WatchList::pushTernary(TernaryWatch t) {
    const uint32 n = count(1);
    reshape(count(0), n + 1);
    reinterpret_cast<TernaryWatch*>(payload() + 4 * count(0))[n] = t;
}

void WatchList::pushGeneric(const Watch& w) {
    const uint32 b = count(0), t = count(1), g = count(2);
    reserve(bytes(b, t, g + 1));
    reinterpret_cast<Watch*>(payload() + genericOffset(b, t))[g] = w;
    block_->counts[2] = g + 1;
}

void WatchList::eraseBinary(uint32 i) {
    Literal* b = reinterpret_cast<Literal*>(payload());
    const uint32 n = count(0);
    b[i] = b[n - 1];
    reshape(n - 1, count(1));
}

void WatchList::eraseTernary(uint32 i) {
    TernaryWatch* t = reinterpret_cast<TernaryWatch*>(payload() + 4 * count(0));
    const uint32 n = count(1);
    t[i] = t[n - 1];
    reshape(count(0), n - 1);
}

void WatchList::eraseGeneric(uint32 i) {
    WatchRange<Watch> g = generic();
    std::memmove(g.first + i, g.first + i + 1, sizeof(Watch) * (g.size() - i - 1));
    block_->counts[2] = g.size() - 1;
}

void WatchList::clearGeneric() {
    if (!block_) return;
    block_->counts[2] = 0;
    releaseSlack();
}

// Watches migrate between literals, so a list keeps the capacity of its own
// busiest moment; summed over all literals that can exceed the live watches
// a hundredfold.
void WatchList::releaseSlack() {
    if (!block_) return;
    const uint32 need = bytes(count(0), count(1), count(2));
    if (need == 0) {
        std::free(block_);
        block_ = nullptr;
    } else if (capacity() > 4 * need + 256) {
        resizeTo(need);
    }
}

} // namespace Brelt
