// A growable array of trivial values that a page reader or writer fills
// again and again: emptying it keeps its storage, and growing it leaves the
// new values unset (the caller writes every one), so that a warm handle
// neither allocates nor clears anything per document.
#ifndef ORVEL_PAGE_FLAT_ARRAY_H
#define ORVEL_PAGE_FLAT_ARRAY_H

#include <cstddef>
#include <cstring>
#include <memory>
#include <type_traits>

namespace orvel {

template <typename T>
class FlatArray {
    static_assert(std::is_trivially_copyable_v<T>, "values are moved as bytes");

public:
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T* data() { return data_.get(); }
    const T* data() const { return data_.get(); }
    T& operator[](size_t i) { return data_[i]; }
    const T& operator[](size_t i) const { return data_[i]; }
    T& back() { return data_[size_ - 1]; }

    void clear() { size_ = 0; }
    void pop() { --size_; }
    // Room for n more values, unset; returns where they start.
    T* extend(size_t n) {
        if (n > capacity_ - size_) grow(n);
        T* p = data_.get() + size_;
        size_ += n;
        return p;
    }
    void push(const T& v) {
        if (size_ == capacity_) grow(1);
        data_[size_++] = v;
    }
    // Storage for at least n values in all.
    void reserve(size_t n) {
        if (n > capacity_) grow(n - size_);
    }

private:
    [[gnu::noinline]] void grow(size_t more) {
        size_t wanted = size_ + more;
        size_t next = capacity_ + capacity_ / 2;
        if (next < wanted) next = wanted;
        if (next < 16) next = 16;
        std::unique_ptr<T[]> grown(new T[next]);
        if (size_ != 0) std::memcpy(grown.get(), data_.get(), size_ * sizeof(T));
        data_ = std::move(grown);
        capacity_ = next;
    }

    std::unique_ptr<T[]> data_;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

}  // namespace orvel

#endif
