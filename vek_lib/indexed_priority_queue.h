#ifndef VEK_LIB_INDEXED_PRIORITY_QUEUE_H
#define VEK_LIB_INDEXED_PRIORITY_QUEUE_H

// A binary heap of small integer keys with a position index: the variable
// order of VSIDS and of variable elimination.

#include "vek_lib/pod_vector.h"

#include <cassert>
#include <cstdint>

namespace vek_lib {

// A binary min-heap of unsigned keys (small dense integers such as variables)
// ordered by cmp(a, b) = "a comes strictly before b", with a key-to-position
// index so that a key whose priority changed can be moved to its new place.
//
// An element moves up only while it is strictly before its parent and down
// only while a child is strictly before it; of two children the right one is
// taken only when it is strictly before the left one. Equal keys therefore
// keep their relative positions.
template <class Cmp> class indexed_priority_queue {
public:
    typedef uint32_t key_type;
    typedef uint32_t size_type;
    static constexpr size_type noPos = UINT32_MAX; // index entry of an absent key

    explicit indexed_priority_queue(const Cmp& cmp = Cmp()) : cmp_(cmp) {}

    bool empty() const { return heap_.empty(); }
    size_type size() const { return heap_.size(); }
    bool is_in_queue(key_type k) const { return k < indices_.size() && indices_[k] != noPos; }
    key_type top() const { return heap_[0]; }
    key_type operator[](size_type pos) const { return heap_[pos]; }

    // Inserts k, which must not be in the queue.
    void push(key_type k) {
        if (k >= indices_.size()) indices_.resize(k + 1, noPos);
        assert(indices_[k] == noPos);
        indices_[k] = heap_.size();
        heap_.push_back(k);
        sift_up(indices_[k]);
    }
    // Removes the top key: the last element takes its place and sinks.
    void pop() {
        assert(!empty());
        indices_[heap_[0]] = noPos;
        key_type last = heap_.back();
        heap_.pop_back();
        if (!heap_.empty()) {
            heap_[0] = last;
            indices_[last] = 0;
            sift_down(0);
        }
    }
    // Removes k, which must be in the queue: the last element takes its place
    // and moves to where it belongs.
    void remove(key_type k) {
        assert(is_in_queue(k));
        const size_type i = indices_[k];
        const key_type last = heap_.back();
        heap_.pop_back();
        indices_[k] = noPos;
        if (i != heap_.size()) {
            heap_[i] = last;
            indices_[last] = i;
            sift_up(i);
            sift_down(i);
        }
    }
    // k's priority moved towards the top.
    void decrease(key_type k) { sift_up(indices_[k]); }
    // k's priority moved away from the top.
    void increase(key_type k) { sift_down(indices_[k]); }
    // k's priority changed in an unknown direction.
    void update(key_type k) {
        sift_up(indices_[k]);
        sift_down(indices_[k]);
    }
    void clear() {
        for (key_type k : heap_) indices_[k] = noPos;
        heap_.clear();
    }

private:
    static size_type parent(size_type i) { return (i - 1) >> 1; }
    static size_type left(size_type i) { return 2 * i + 1; }

    void sift_up(size_type i) {
        key_type x = heap_[i];
        while (i != 0 && cmp_(x, heap_[parent(i)])) {
            heap_[i] = heap_[parent(i)];
            indices_[heap_[i]] = i;
            i = parent(i);
        }
        heap_[i] = x;
        indices_[x] = i;
    }
    void sift_down(size_type i) {
        key_type x = heap_[i];
        const size_type n = heap_.size();
        while (left(i) < n) {
            size_type child = left(i);
            if (child + 1 < n && cmp_(heap_[child + 1], heap_[child])) ++child;
            if (!cmp_(heap_[child], x)) break;
            heap_[i] = heap_[child];
            indices_[heap_[i]] = i;
            i = child;
        }
        heap_[i] = x;
        indices_[x] = i;
    }

    pod_vector<key_type> heap_;
    pod_vector<size_type> indices_; // position of each key in heap_, or noPos
    Cmp cmp_;
};

} // namespace vek_lib

#endif
