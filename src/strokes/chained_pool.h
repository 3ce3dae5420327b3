// A pool of values handed out to the host in document order. It grows in
// chained blocks, so values already handed out never move, and it keeps its
// blocks across documents, so a context that reads similar documents stops
// allocating after the first.
#ifndef ORVEL_STROKES_CHAINED_POOL_H
#define ORVEL_STROKES_CHAINED_POOL_H

#include <cstddef>
#include <memory>
#include <vector>

namespace orvel {

template <typename T>
class ChainedPool {
public:
    // Forgets what was handed out; the next take() sizes the pool afresh.
    void rewind() { sized_ = false; }
    // Whether take() has sized the pool since the last rewind (it then
    // ignores its presize).
    bool sized() const { return sized_; }

    // The next k values. On the first take after a rewind the pool makes room
    // for `presize` values in one block (the caller bounds the figure).
    T* take(size_t k, size_t presize) {
        if (!sized_) start(presize);
        if (blocks_.empty() || k > room()) nextBlock(k);
        T* out = next_;
        next_ += k;
        return out;
    }

    // The next k1 values and then the next k2, where two take() calls would
    // put them, with one test when both fit the current block.
    T* takePair(size_t k1, size_t k2, size_t presize, T** second) {
        if (sized_ && !blocks_.empty() && k1 + k2 <= room()) {
            T* out = next_;
            next_ += k1 + k2;
            *second = out + k1;
            return out;
        }
        T* out = take(k1, presize);
        *second = take(k2, presize);
        return out;
    }

    size_t capacity() const {
        size_t total = 0;
        for (const Block& b : blocks_) total += b.capacity;
        return total;
    }

private:
    struct Block {
        std::unique_ptr<T[]> data;
        size_t capacity;
    };
    // Smallest block worth allocating when the pool must grow.
    static constexpr size_t kMinBlock = 64;

    void start(size_t presize) {
        // A pre-sized document's values lie back to back, so its first block
        // must hold them all; blocks chained by an earlier document may not.
        if (presize > 0 && (blocks_.empty() || blocks_[0].capacity < presize)) {
            std::vector<Block> fresh;
            fresh.push_back(Block{std::unique_ptr<T[]>(new T[presize]), presize});
            blocks_.swap(fresh);
        }
        sized_ = true;
        current_ = 0;
        enter(0);
    }

    // Moves to the next block that holds k values, making one when none does.
    void nextBlock(size_t k) {
        size_t next = blocks_.empty() ? 0 : current_ + 1;
        while (next < blocks_.size() && blocks_[next].capacity < k) ++next;
        if (next >= blocks_.size()) {
            size_t total = capacity();
            size_t size = k > total / 2 ? k : total / 2;
            if (size < kMinBlock) size = kMinBlock;
            blocks_.reserve(blocks_.size() + 1);
            blocks_.push_back(Block{std::unique_ptr<T[]>(new T[size]), size});
            next = blocks_.size() - 1;
        }
        current_ = next;
        enter(next);
    }

    // What is left of the current block, and the move to the start of block b.
    size_t room() const { return static_cast<size_t>(end_ - next_); }
    void enter(size_t b) {
        next_ = end_ = nullptr;
        if (b >= blocks_.size()) return;
        next_ = blocks_[b].data.get();
        end_ = next_ + blocks_[b].capacity;
    }

    std::vector<Block> blocks_;
    size_t current_ = 0;
    // The current block's next free value and its end (null before the first block).
    T* next_ = nullptr;
    T* end_ = nullptr;
    bool sized_ = false;
};

}  // namespace orvel

#endif
