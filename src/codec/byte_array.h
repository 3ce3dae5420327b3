// A growable, contiguous array of bytes that owns its storage.
#ifndef ORVEL_CODEC_BYTE_ARRAY_H
#define ORVEL_CODEC_BYTE_ARRAY_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

namespace orvel {

class ByteArray {
public:
    // The longest array: the largest 32-bit unsigned count.
    static constexpr uint64_t kMaxLength = 0xFFFFFFFFull;

    ByteArray() = default;
    ~ByteArray() { release(); }
    ByteArray(const ByteArray&) = delete;
    ByteArray& operator=(const ByteArray&) = delete;

    uint8_t* data() { return data_; }
    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }
    size_t capacity() const { return capacity_; }
    bool empty() const { return size_ == 0; }

    void appendByte(uint8_t b) {
        if (size_ == capacity_) grow(static_cast<uint64_t>(size_) + 1);
        data_[size_++] = b;
    }
    void appendBytes(const void* src, size_t count) {
        if (count == 0) return;
        const uint8_t* from = static_cast<const uint8_t*>(src);
        if (holds(from)) {
            // Bytes of this array itself: find them again after a growth.
            size_t offset = static_cast<size_t>(from - data_);
            uint8_t* out = extend(count);
            std::memmove(out, data_ + offset, count);
            return;
        }
        std::memcpy(extend(count), src, count);
    }
    void appendRange(const ByteArray& other) { appendBytes(other.data_, other.size_); }

    // Room for n more bytes without growing.
    bool hasRoom(size_t n) const { return capacity_ - size_ >= n; }
    // Whether p points into the bytes of this array.
    bool holds(const void* p) const {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        return data_ != nullptr && b >= data_ && b < data_ + size_;
    }
    // The end of the bytes, for a caller that has checked hasRoom and then
    // appends through commit.
    uint8_t* tail() { return data_ + size_; }
    void commit(size_t n) { size_ += n; }

    // Appends count bytes left for the caller to fill and returns their address.
    uint8_t* extend(size_t count) {
        // A count that would pass the longest length (or wrap the sum) asks
        // for one byte too many, which grow refuses.
        uint64_t needed = count > kMaxLength - size_ ? kMaxLength + 1 : static_cast<uint64_t>(size_) + count;
        if (needed > capacity_) grow(needed);
        uint8_t* out = data_ + size_;
        size_ = static_cast<size_t>(needed);
        return out;
    }

    // Makes the capacity at least n; a growth allocates exactly n bytes.
    void reserve(size_t n);
    // Shortens to n bytes, or lengthens with zero bytes.
    void resize(size_t n);
    void clear() { size_ = 0; }
    // Frees the storage.
    void release();
    // Exchanges the contents and storage of two arrays.
    void swap(ByteArray& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }

private:
    // Grows by the one-and-a-half rule to hold at least `needed` bytes.
    void grow(uint64_t needed);
    void reallocate(size_t newCapacity);

    uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

}  // namespace orvel

#endif
