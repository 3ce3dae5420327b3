/*
 * Allocates and frees the storage of ByteArray. Appends reach grow only when the capacity is too
 * small, and both grow and reserve check kMaxLength before reallocate moves the bytes, which
 * invalidates pointers into the old block.
 */
#include "codec/byte_array.h"

#include <new>
#include <stdexcept>

namespace orvel {

void ByteArray::reallocate(size_t newCapacity) {
    // Allocate first, so that a failure leaves the old contents untouched.
    uint8_t* fresh = static_cast<uint8_t*>(::operator new(newCapacity));
    if (size_ != 0) std::memcpy(fresh, data_, size_);
    ::operator delete(data_);
    data_ = fresh;
    capacity_ = newCapacity;
}

void ByteArray::grow(uint64_t needed) {
    if (needed > kMaxLength || needed > SIZE_MAX) throw std::length_error("vector<T> too long");
    // With a capacity of 100, a need of 101 gives 150 and a need of 400 gives 400. Where half as
    // much again would pass the limit, exactly the needed size is taken.
    uint64_t grown = static_cast<uint64_t>(capacity_) + capacity_ / 2;
    if (grown > kMaxLength || grown > SIZE_MAX) grown = needed;
    reallocate(static_cast<size_t>(grown > needed ? grown : needed));
}

void ByteArray::reserve(size_t n) {
    if (n <= capacity_) return;
    if (static_cast<uint64_t>(n) > kMaxLength) throw std::length_error("vector<T> too long");
    reallocate(n);
}

void ByteArray::resize(size_t n) {
    if (n > size_) {
        size_t old = size_;
        uint8_t* tail = extend(n - old);
        std::memset(tail, 0, n - old);
    } else {
        size_ = n;
    }
}

void ByteArray::release() {
    ::operator delete(data_);
    data_ = nullptr;
    size_ = 0;
    capacity_ = 0;
}

}  // namespace orvel
