#ifndef VEK_LIB_POD_VECTOR_H
#define VEK_LIB_POD_VECTOR_H

// The growable array of trivially copyable elements that holds the search's
// hot data.

#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

namespace vek_lib {

namespace detail {
template <class T> void fill(T* first, T* last, const T& x) {
    for (; first != last; ++first) *first = x;
}
} // namespace detail

// A growable array of trivially copyable elements. Elements are moved with
// memcpy and never constructed or destroyed one by one, so the vector is the
// container of the search's hot data (trail, watch lists, clause literals).
//
// Growth: when an append needs more than `capacity`, the new capacity is
// max(g, capacity * 3 / 2) with g = 1 << (newSize + 1) for newSize < 4 and
// g = newSize otherwise; so an empty vector grows 4, 6, 9, 13, 19, ...
template <class T> class pod_vector {
    static_assert(std::is_trivially_copyable_v<T>, "pod_vector holds trivially copyable types");

public:
    typedef T value_type;
    typedef T* iterator;
    typedef const T* const_iterator;
    typedef uint32_t size_type;

    pod_vector() : buf_(nullptr), size_(0), cap_(0) {}
    explicit pod_vector(size_type n, const T& x = T()) : buf_(nullptr), size_(0), cap_(0) {
        resize(n, x);
    }
    pod_vector(const pod_vector& o) : buf_(nullptr), size_(0), cap_(0) {
        assign(o.begin(), o.end());
    }
    pod_vector(pod_vector&& o) noexcept : buf_(o.buf_), size_(o.size_), cap_(o.cap_) {
        // The source is left empty with a null block, so its destructor frees nothing.
        o.buf_ = nullptr;
        o.size_ = o.cap_ = 0;
    }
    ~pod_vector() { std::free(buf_); }

    pod_vector& operator=(const pod_vector& o) {
        if (this != &o) assign(o.begin(), o.end());
        return *this;
    }
    pod_vector& operator=(pod_vector&& o) noexcept {
        // The old block passes to o, which releases it when it is destroyed or reused. Moving a
        // vector onto itself changes nothing.
        swap(o);
        return *this;
    }

    size_type size() const { return size_; }
    size_type capacity() const { return cap_; }
    bool empty() const { return size_ == 0; }

    T& operator[](size_type i) {
        assert(i < size_);
        return buf_[i];
    }
    const T& operator[](size_type i) const {
        assert(i < size_);
        return buf_[i];
    }
    T& back() {
        assert(size_ > 0);
        return buf_[size_ - 1];
    }
    const T& back() const {
        assert(size_ > 0);
        return buf_[size_ - 1];
    }
    T* begin() { return buf_; }
    T* end() { return buf_ + size_; }
    const T* begin() const { return buf_; }
    const T* end() const { return buf_ + size_; }

    void push_back(const T& x) {
        if (size_ == cap_) {
            T tmp = x; // x may live inside the block that is about to move
            grow(size_ + 1);
            buf_[size_++] = tmp;
        } else {
            buf_[size_++] = x;
        }
    }
    void pop_back() {
        assert(size_ > 0);
        --size_;
    }
    // Appends n copies of x when the block must grow.
    void append_realloc(size_type n, const T& x) {
        // Copied first because x may be an element of the block that grow releases.
        T tmp = x;
        grow(checkedSize(size_, n));
        detail::fill(buf_ + size_, buf_ + size_ + n, tmp);
        size_ += n;
    }
    void resize(size_type n, const T& x = T()) {
        if (n > size_) {
            if (n > cap_) {
                append_realloc(n - size_, x);
                return;
            }
            detail::fill(buf_ + size_, buf_ + n, x);
        }
        size_ = n;
    }
    void reserve(size_type n) {
        // Allocates exactly n without the growth factor, so reserving one more element each time
        // would reallocate each time.
        if (n > cap_) reallocTo(n);
    }
    void assign(const T* first, const T* last) {
        size_type n = static_cast<size_type>(last - first);
        if (n > cap_) {
            // first/last may point into this vector: copy before releasing.
            T* nb = allocate(n);
            if (n) std::memcpy(nb, first, n * sizeof(T));
            std::free(buf_);
            buf_ = nb;
            cap_ = n;
        } else if (n) {
            // The source may overlap this block, which memcpy does not allow.
            std::memmove(buf_, first, n * sizeof(T));
        }
        size_ = n;
    }
    iterator insert(iterator pos, const T& x) { return insert(pos, 1, x); }
    iterator insert(iterator pos, size_type n, const T& x) {
        // The offset is kept because grow may free the block that pos points into.
        size_type at = static_cast<size_type>(pos - buf_);
        assert(at <= size_);
        // x may refer to an element of this vector, and both the reallocation and the shift below
        // can change what that reference reads.
        T tmp = x;
        if (size_ + n > cap_) grow(checkedSize(size_, n));
        // Opens the gap: inserting 2 elements at index 1 of 5 moves the last 4 from index 1 to
        // index 3.
        if (at != size_) std::memmove(buf_ + at + n, buf_ + at, (size_ - at) * sizeof(T));
        detail::fill(buf_ + at, buf_ + at + n, tmp);
        size_ += n;
        return buf_ + at;
    }
    iterator erase(iterator pos) { return erase(pos, pos + 1); }
    iterator erase(iterator first, iterator last) {
        assert(begin() <= first && first <= last && last <= end());
        // Closes the gap: erasing indices 1 and 2 of 5 moves the last 2 elements down to index 1,
        // so the returned iterator points at the element after the erased range.
        if (last != end()) std::memmove(first, last, static_cast<size_t>(end() - last) * sizeof(T));
        size_ -= static_cast<size_type>(last - first);
        return first;
    }
    void clear() { size_ = 0; }
    // Lowers the capacity to the size.
    void shrink_to_fit() {
        if (size_ == 0) {
            // An empty vector goes back to a null block instead of asking malloc for zero bytes.
            freeMemory();
        } else if (cap_ > size_) {
            reallocTo(size_);
        }
    }
    // Releases the memory as well.
    void freeMemory() {
        std::free(buf_);
        buf_ = nullptr;
        size_ = cap_ = 0;
    }
    void swap(pod_vector& o) noexcept {
        T* b = buf_;
        buf_ = o.buf_;
        o.buf_ = b;
        size_type s = size_;
        size_ = o.size_;
        o.size_ = s;
        size_type c = cap_;
        cap_ = o.cap_;
        o.cap_ = c;
    }

private:
    static size_type maxSize() { return static_cast<size_type>(UINT32_MAX / sizeof(T)); }
    static size_type checkedSize(size_type have, size_type add) {
        // Comparing with the remaining room avoids computing have + add first, which could wrap
        // around in 32 bits. It relies on have being no larger than maxSize().
        if (add > maxSize() - have) throw std::bad_alloc();
        return have + add;
    }
    static T* allocate(size_type n) {
        if (n > maxSize()) throw std::bad_alloc();
        void* p = std::malloc(static_cast<size_t>(n) * sizeof(T));
        // malloc may return null for a request of zero bytes, so null counts as failure only when
        // n is nonzero.
        if (!p && n) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void reallocTo(size_type n) {
        T* nb = allocate(n);
        // n must be at least size_. The guard avoids handing memcpy the null pointer of a vector
        // that has no block yet.
        if (size_) std::memcpy(nb, buf_, size_ * sizeof(T));
        std::free(buf_);
        buf_ = nb;
        cap_ = n;
    }
    void grow(size_type newSize) {
        if (newSize <= cap_) return;
        size_type g = newSize < 4 ? size_type(1) << (newSize + 1) : newSize;
        // Widened to 64 bits because three times a large capacity does not fit 32 bits; the result
        // is then capped at maxSize().
        uint64_t half = static_cast<uint64_t>(cap_) * 3 / 2;
        size_type c = half > maxSize() ? maxSize() : static_cast<size_type>(half);
        // From capacity 4, a fifth element gives g = 5 and c = 6, so the block grows to 6. A large
        // append takes g instead and gets exactly the size it needs.
        reallocTo(g > c ? g : c);
    }

    T* buf_;
    size_type size_;
    size_type cap_;
};

} // namespace vek_lib

#endif
