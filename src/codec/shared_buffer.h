// A buffer exchanged with the host: either storage the context owns, which
// only grows, or memory the host lends, which the library never writes,
// resizes or frees. A parser walking a document pins the buffer: storage
// replaced while pinned (by a serializer's endDocument on the same context)
// is kept until the last pin goes.
#ifndef ORVEL_CODEC_SHARED_BUFFER_H
#define ORVEL_CODEC_SHARED_BUFFER_H

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace orvel {

template <typename T>
class SharedBuffer {
public:
    SharedBuffer() = default;
    ~SharedBuffer() { delete[] own_; }
    SharedBuffer(const SharedBuffer&) = delete;
    SharedBuffer& operator=(const SharedBuffer&) = delete;

    const T* data() const { return data_; }
    int32_t size() const { return size_; }
    int32_t capacity() const { return capacity_; }
    bool borrowed() const { return borrowed_; }

    // Designates the host's memory; nothing is copied.
    void borrow(const T* p, int32_t n) {
        data_ = p;
        size_ = n;
        borrowed_ = true;
    }

    // Copies n values into own storage (which may be where p points already).
    void copyFrom(const T* p, int32_t n) {
        T* dest = ownStorage(n);
        if (n > 0 && dest != p) std::memmove(dest, p, static_cast<size_t>(n) * sizeof(T));
    }

    // Own storage of at least n values, designated with size n; earlier
    // contents are kept only when the storage did not have to grow.
    T* ownStorage(int32_t n) {
        if (capacity_ < n) {
            bool keep = pins_ > 0 && own_ != nullptr;
            // Kept storage grows by half at least, so that what is kept for
            // one pin stays within twice the largest storage.
            int64_t grown = static_cast<int64_t>(capacity_) + capacity_ / 2;
            int32_t c = keep && grown > n && grown <= INT32_MAX ? static_cast<int32_t>(grown) : n;
            if (keep) retired_.reserve(retired_.size() + 1);
            T* fresh = new T[static_cast<size_t>(c)];
            if (keep) {
                retired_.emplace_back(own_);
            } else {
                delete[] own_;
            }
            own_ = fresh;
            capacity_ = c;
        }
        data_ = own_;
        size_ = n;
        borrowed_ = false;
        return own_;
    }

    void setSize(int32_t n) { size_ = n; }

    void pin() { ++pins_; }
    void unpin() {
        if (pins_ > 0 && --pins_ == 0) retired_.clear();
    }

private:
    const T* data_ = nullptr;
    int32_t size_ = 0;
    T* own_ = nullptr;
    int32_t capacity_ = 0;
    bool borrowed_ = false;
    int32_t pins_ = 0;
    std::vector<std::unique_ptr<T[]>> retired_;  // replaced storage kept for pins
};

}  // namespace orvel

#endif
