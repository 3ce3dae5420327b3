// Size prefixes left open in a buffer that nested records are written into
// straight away: a record's tag is followed by a gap as long as the longest
// varint of a 32-bit size, its payload follows the gap, and the gaps are
// filled in (each by its size's own varint, the rest of the gap left out)
// by the one pass that takes the bytes out: a copy, or a move within the
// buffer itself. So a record nested at any depth is written once, instead of
// being copied into its parent at every level.
#ifndef ORVEL_CODEC_PREFIX_GAPS_H
#define ORVEL_CODEC_PREFIX_GAPS_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "codec/byte_array.h"
#include "codec/byte_stream.h"

namespace orvel {

class PrefixGaps {
public:
    static constexpr size_t kGap = 5;

    // Appends the tag and a gap to out; returns the gap's number.
    size_t open(ByteArray& out, uint8_t tag) {
        out.appendByte(tag);
        size_t at = out.size();
        std::memset(out.extend(kGap), 0, kGap);
        gaps_.push_back(Gap{at, 0, saved_});
        return gaps_.size() - 1;
    }

    // Where the record of gap i starts (its tag).
    size_t recordStart(size_t i) const { return gaps_[i].at - 1; }
    // The bytes written after gap i so far, as they will be once filled (the
    // gaps closed since gap i was opened are all inside its record).
    size_t payloadSize(const ByteArray& out, size_t i) const {
        const Gap& g = gaps_[i];
        return out.size() - g.at - kGap - (saved_ - g.savedBefore);
    }

    void close(size_t i, uint32_t size) {
        gaps_[i].size = size;
        saved_ += kGap - static_cast<size_t>(varintLength(size));
    }

    // Takes back the tag and gap of the last record, which stayed empty.
    void dropLast(ByteArray& out) {
        out.resize(gaps_.back().at - 1);
        gaps_.pop_back();
    }

    // n bytes were put in at position `from`: gaps from there on move.
    void shift(size_t from, size_t n) {
        for (size_t k = gaps_.size(); k-- != 0 && gaps_[k].at >= from;) gaps_[k].at += n;
    }

    // The length of the first n bytes of the buffer once their gaps are
    // filled (every gap before n belongs to a closed record).
    size_t filledLength(size_t n) const {
        size_t length = n;
        for (const Gap& g : gaps_) {
            if (g.at >= n) break;
            length -= kGap - static_cast<size_t>(varintLength(g.size));
        }
        return length;
    }

    // Copies the first n bytes of in to out with their gaps filled.
    void copyFilled(const uint8_t* in, size_t n, uint8_t* out) const {
        size_t from = 0;
        for (const Gap& g : gaps_) {
            if (g.at >= n) break;
            std::memcpy(out, in + from, g.at - from);
            out += g.at - from;
            out += putVarint(out, g.size);
            from = g.at + kGap;
        }
        if (n > from) std::memcpy(out, in + from, n - from);
    }

    // Moves the first n bytes of buf, their gaps filled on the way, to start
    // at buf + to within the same storage, which must hold `to` plus their
    // filled length. The stretches between the gaps move one by one with
    // memmove: those that move towards the end last to first, the others
    // first to last, so that none is overwritten before it has moved. Each
    // stretch moves `to` minus the bytes the gaps before it leave out, so the
    // stretches that move towards the end are the first ones.
    void fillInPlace(uint8_t* buf, size_t n, size_t to) const {
        size_t closed = 0;  // the gaps inside the n bytes; closed + 1 stretches
        while (closed < gaps_.size() && gaps_[closed].at < n) ++closed;
        // The stretches before `split` move towards the end; where `split` goes.
        size_t split = 0;
        size_t saved = 0;
        size_t dest = to;
        while (split <= closed && to > saved) {
            dest += stretchEnd(split, closed, n) - stretchStart(split);
            if (split < closed) {
                size_t v = static_cast<size_t>(varintLength(gaps_[split].size));
                dest += v;
                saved += kGap - v;
            }
            ++split;
        }
        size_t splitDest = dest;
        for (size_t k = split; k <= closed; ++k) {
            size_t from = stretchStart(k);
            size_t length = stretchEnd(k, closed, n) - from;
            std::memmove(buf + dest, buf + from, length);
            dest += length;
            if (k < closed) dest += putVarint(buf + dest, gaps_[k].size);
        }
        dest = splitDest;
        for (size_t k = split; k-- != 0;) {
            if (k < closed) {
                dest -= static_cast<size_t>(varintLength(gaps_[k].size));
                putVarint(buf + dest, gaps_[k].size);
            }
            size_t from = stretchStart(k);
            size_t length = stretchEnd(k, closed, n) - from;
            dest -= length;
            std::memmove(buf + dest, buf + from, length);
        }
    }

    void clear() {
        gaps_.clear();
        saved_ = 0;
    }

private:
    struct Gap {
        size_t at;  // position of the gap
        uint32_t size;
        size_t savedBefore;  // saved_ when the gap was opened
    };

    // Stretch k of the bytes runs from the end of gap k - 1 to gap k, the
    // last one (k == closed) to the end n.
    size_t stretchStart(size_t k) const { return k == 0 ? 0 : gaps_[k - 1].at + kGap; }
    size_t stretchEnd(size_t k, size_t closed, size_t n) const { return k == closed ? n : gaps_[k].at; }

    static size_t putVarint(uint8_t* out, uint32_t v) {
        size_t n = 0;
        while (v >= 0x80) {
            out[n++] = static_cast<uint8_t>(v | 0x80);
            v >>= 7;
        }
        out[n++] = static_cast<uint8_t>(v);
        return n;
    }

    std::vector<Gap> gaps_;  // in the order of their positions
    size_t saved_ = 0;       // bytes the closed gaps leave out once filled
};

}  // namespace orvel

#endif
