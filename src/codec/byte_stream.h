// A byte array for writing paired with a borrowed read view for reading, and
// the varint codec used for every size, count, index and integer.
#ifndef ORVEL_CODEC_BYTE_STREAM_H
#define ORVEL_CODEC_BYTE_STREAM_H

#include <bit>
#include <cstdint>
#include <cstring>

#include "codec/byte_array.h"

namespace orvel {

struct ByteStream {
    ByteArray buffer;               // bytes written so far (write mode)
    const uint8_t* data = nullptr;  // borrowed bytes being read (read mode)
    int32_t size = 0;               // readable bytes at data
    int32_t pos = 0;                // index of the next byte to read

    // Bytes left to read; never negative for a stream the codec advanced.
    int32_t remaining() const { return size - pos; }
    bool atEnd() const { return pos >= size; }
};

// The stream's position: pos while reading, the buffer's length while writing.
inline int64_t tell(const ByteStream& s) {
    return s.data != nullptr ? s.pos : static_cast<int64_t>(s.buffer.size());
}

// Makes `view` a read view over the unread rest of `source`.
inline void viewRemainder(ByteStream& view, const ByteStream& source) {
    view.data = source.data + source.pos;
    view.size = source.size - source.pos;
    view.pos = 0;
}

// Narrows `view` to exactly `length` bytes starting at its current position.
inline void narrowView(ByteStream& view, int32_t length) {
    view.data += view.pos;
    view.size = length;
    view.pos = 0;
}

// Number of bytes the varint of v takes (1 to 5), without branches: one
// byte per 7 significant bits, computed from the highest set bit.
inline int varintLength(uint32_t v) {
    int highest = 31 - std::countl_zero(v | 1u);
    return (highest * 9 + 73) / 64;
}

// The longest varint of a 32-bit value, and the room putVarint writes into.
constexpr size_t kMaxVarint = 5;
constexpr size_t kVarintRoom = 8;

// Writes the shortest varint of v at p, which has kVarintRoom bytes of room
// (the bytes past the varint get junk), and returns its length. All five
// groups of 7 bits are placed at once and the continuation bits masked to
// the length, so values of every length take the same branch-free path.
inline size_t putVarint(uint8_t* p, uint32_t v) {
    size_t length = static_cast<size_t>(varintLength(v));
    uint64_t x = v;
    uint64_t groups = (x & 0x7Fu) | ((x << 1) & 0x7F00u) | ((x << 2) & 0x7F0000u) | ((x << 3) & 0x7F000000u) |
                      ((x << 4) & 0xF00000000ull);
    uint64_t continuation = 0x80808080ull & ((1ull << (8 * (length - 1))) - 1);
    uint64_t word = groups | continuation;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, &word, sizeof word);
    } else {
        for (size_t k = 0; k < kMaxVarint; ++k) p[k] = static_cast<uint8_t>(word >> (8 * k));
    }
    return length;
}

// Writes the shortest varint of v at p, nothing past it; returns its length.
inline size_t putVarintExact(uint8_t* p, uint32_t v) {
    size_t n = 0;
    while (v >= 0x80) {
        p[n++] = static_cast<uint8_t>(v | 0x80);
        v >>= 7;
    }
    p[n++] = static_cast<uint8_t>(v);
    return n;
}

// Appends the shortest varint encoding of v (1 to 5 bytes).
inline void writeVarint(ByteArray& out, uint32_t v) {
    if (out.hasRoom(kVarintRoom)) {
        out.commit(putVarint(out.tail(), v));
        return;
    }
    // Near the end of the storage: growing no earlier than the varint itself needs.
    uint8_t bytes[kMaxVarint];
    out.appendBytes(bytes, putVarintExact(bytes, v));
}

// Reads an unsigned base-128 varint of at most kMaxBytes bytes at p, never at
// or past end, and moves p past it; bits beyond 32 are lost. Returns false,
// with p where the bytes ran out and *value holding the bits read, when end
// comes inside the varint. With kMaxBytes bytes left the loop needs no bounds
// test, since it stops after kMaxBytes bytes in any case. Always inlined: as
// a call, p would have to live in memory (WebAssembly's clang leaves it out
// of line otherwise).
template <int kMaxBytes>
[[gnu::always_inline]] inline bool decodeVarint(const uint8_t*& p, const uint8_t* end, uint32_t* value) {
    uint32_t result = 0;
    if (p < end && *p < 0x80) {  // most varints are one byte: sizes and values below 128
        *value = *p++;
        return true;
    }
    if (end - p >= kMaxBytes) {
        for (int k = 0; k < kMaxBytes; ++k) {
            uint8_t b = *p++;
            result |= static_cast<uint32_t>(b & 0x7F) << (7 * k);
            if ((b & 0x80) == 0) break;
        }
        *value = result;
        return true;
    }
    for (int k = 0; k < kMaxBytes; ++k) {
        if (p >= end) {
            *value = result;
            return false;
        }
        uint8_t b = *p++;
        result |= static_cast<uint32_t>(b & 0x7F) << (7 * k);
        if ((b & 0x80) == 0) break;
    }
    *value = result;
    return true;
}

// The same on a read view: pos moves past the varint, or to where the view
// ends inside it; never reads at or past data + size.
template <typename T, int kMaxBytes>
inline bool readVarintOf(ByteStream& s, T* value) {
    const uint8_t* p = s.data + s.pos;
    uint32_t v = 0;
    bool complete = decodeVarint<kMaxBytes>(p, s.data + s.size, &v);
    s.pos = static_cast<int32_t>(p - s.data);
    *value = static_cast<T>(v);
    return complete;
}

// A 32-bit varint of at most 5 bytes.
inline bool readVarint(ByteStream& s, uint32_t* value) { return readVarintOf<uint32_t, 5>(s, value); }
// A 16-bit varint of at most 3 bytes.
inline bool readShortVarint(ByteStream& s, uint16_t* value) { return readVarintOf<uint16_t, 3>(s, value); }

// Little-endian loads and stores of fixed-width values.
inline uint16_t loadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t loadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline void storeU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void storeU32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

}  // namespace orvel

#endif
