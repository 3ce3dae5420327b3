// A buffer exchanged with the host: either storage the context owns, which
// only grows, memory the host lends, which the library never writes, resizes
// or frees, or a document a serializer assembled in storage of its own,
// which the buffer designates without owning (see lend). A parser walking a
// document pins the buffer at the bytes it reads: the buffer's own storage
// replaced while pinned (by a copy of a larger input or pool) is kept until
// the last pin goes, and a serializer neither writes into nor frees storage
// of its own that a pin reads.
#ifndef ORVEL_CODEC_SHARED_BUFFER_H
#define ORVEL_CODEC_SHARED_BUFFER_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "codec/byte_array.h"

namespace orvel {

// A walk's hold on a buffer: where the buffer's bytes were when the walk
// began. Lives in the parser, so that pinning allocates nothing.
struct BufferPin {
    const void* at = nullptr;
    BufferPin* next = nullptr;
};

// Storage a serializer assembles its documents in. It belongs to the
// serializer; when the serializer goes while the storage is still handed out
// or read by a walk, it passes to the buffer that designates it (adopt).
struct LentStorage {
    ByteArray bytes;
    std::unique_ptr<LentStorage> next;
};

template <typename T>
class SharedBuffer {
public:
    SharedBuffer() = default;
    ~SharedBuffer() { delete[] own_; }
    SharedBuffer(const SharedBuffer&) = delete;
    SharedBuffer& operator=(const SharedBuffer&) = delete;

    const T* data() const { return data_; }
    int32_t size() const { return size_; }
    // The room the buffer reports: that of storage which had held every
    // document and copy designated so far, grown by half when one came while
    // pinned. The serializer's reservation line prints it.
    int32_t capacity() const { return reported_; }
    bool borrowed() const { return borrowed_; }

    // Designates the host's memory; nothing is copied.
    void borrow(const T* p, int32_t n) {
        data_ = p;
        size_ = n;
        borrowed_ = true;
        dropOrphans();
    }

    // Designates n values that a serializer assembled in storage of its own
    // (see LentStorage); nothing is copied, written or freed.
    void lend(const T* p, int32_t n) {
        report(n);
        data_ = p;
        size_ = n;
        borrowed_ = true;
        dropOrphans();
    }

    // Copies n values into own storage (which may be where p points already,
    // or into adopted storage, which is let go only once copied).
    void copyFrom(const T* p, int32_t n) {
        T* dest = designateOwn(n);
        if (n > 0 && dest != p) std::memmove(dest, p, static_cast<size_t>(n) * sizeof(T));
        dropOrphans();
    }

    // Own storage of at least n values, designated with size n; earlier
    // contents are kept only when the storage did not have to grow.
    T* ownStorage(int32_t n) {
        T* own = designateOwn(n);
        dropOrphans();
        return own;
    }

    void setSize(int32_t n) { size_ = n; }

    // Whether the buffer designates bytes inside the n bytes at p.
    bool pointsInto(const void* p, size_t n) const { return within(data_, p, n); }
    // Whether a walk reads bytes inside the n bytes at p.
    bool readInside(const void* p, size_t n) const {
        for (const BufferPin* pin = pins_; pin != nullptr; pin = pin->next) {
            if (within(pin->at, p, n)) return true;
        }
        return false;
    }
    // Lets go of the designated bytes when they lie inside the n bytes at p,
    // which their owner is about to write into.
    void forget(const void* p, size_t n) {
        if (!pointsInto(p, n)) return;
        data_ = nullptr;
        size_ = 0;
    }

    // Takes over storage whose serializer gives it up while the buffer
    // designates it or a walk reads it. Once neither holds, it is kept as
    // the spare (the larger one, when there is a spare already) and the
    // other is freed.
    void adopt(std::unique_ptr<LentStorage> storage) {
        storage->next = std::move(orphans_);
        orphans_ = std::move(storage);
        dropOrphans();
    }

    // Adopted storage that nothing holds any more, for a serializer that
    // needs storage; null when there is none.
    std::unique_ptr<LentStorage> takeSpare() { return std::move(spare_); }

    void pin(BufferPin& pin) {
        pin.at = data_;
        pin.next = pins_;
        pins_ = &pin;
        ++pinCount_;
    }
    void unpin(BufferPin& pin) {
        for (BufferPin** link = &pins_; *link != nullptr; link = &(*link)->next) {
            if (*link != &pin) continue;
            *link = pin.next;
            pin.next = nullptr;
            if (--pinCount_ == 0) retired_.clear();
            dropOrphans();
            return;
        }
    }

private:
    static bool within(const void* at, const void* p, size_t n) {
        if (at == nullptr || p == nullptr) return false;
        auto a = reinterpret_cast<uintptr_t>(at);
        auto b = reinterpret_cast<uintptr_t>(p);
        return a >= b && a - b < n;
    }

    // Storage kept for one pin grows by half at least, so that what is kept
    // stays within twice the largest storage.
    int32_t grownCapacity(int32_t capacity, int32_t n) const {
        int64_t grown = static_cast<int64_t>(capacity) + capacity / 2;
        return grown > n && grown <= INT32_MAX ? static_cast<int32_t>(grown) : n;
    }

    T* designateOwn(int32_t n) {
        report(n);
        if (capacity_ < n) {
            bool keep = pinCount_ > 0 && own_ != nullptr;
            int32_t c = keep ? grownCapacity(capacity_, n) : n;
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

    void report(int32_t n) {
        if (reported_ < n) reported_ = pinCount_ > 0 ? grownCapacity(reported_, n) : n;
    }

    // Lets go of the adopted storage that is neither designated nor read.
    void dropOrphans() {
        for (std::unique_ptr<LentStorage>* link = &orphans_; *link != nullptr;) {
            const ByteArray& bytes = (*link)->bytes;
            if (pointsInto(bytes.data(), bytes.capacity()) || readInside(bytes.data(), bytes.capacity())) {
                link = &(*link)->next;
                continue;
            }
            std::unique_ptr<LentStorage> unheld = std::move(*link);
            *link = std::move(unheld->next);
            if (spare_ == nullptr || spare_->bytes.capacity() < unheld->bytes.capacity()) spare_.swap(unheld);
        }
    }

    const T* data_ = nullptr;
    int32_t size_ = 0;
    T* own_ = nullptr;
    int32_t capacity_ = 0;
    int32_t reported_ = 0;
    bool borrowed_ = false;
    BufferPin* pins_ = nullptr;
    int32_t pinCount_ = 0;
    std::vector<std::unique_ptr<T[]>> retired_;  // replaced own storage kept for pins
    std::unique_ptr<LentStorage> orphans_;       // adopted storage, see adopt
    std::unique_ptr<LentStorage> spare_;
};

}  // namespace orvel

#endif
