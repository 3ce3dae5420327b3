/*
 * Writes and reads two records that hold one byte per item: pressure floats squeezed to a byte
 * each, and verbs copied unchanged. Both are laid out as tag, payload size, count, marker byte,
 * items. Writing also adds the count to a running total in the context. Parsing unframes the
 * record, checks count and marker through one shared helper, then fills memory taken from the
 * context and passes it to setBytes.
 */
#include "codec/output.h"
#include "context/hand_context.h"
#include "strokes/stroke_codec.h"
#include "strokes/stroke_nodes.h"

namespace orvel {

namespace {

constexpr uint8_t kFixedMarker = 0x40;
constexpr uint8_t kRawMarker = 0x00;

// Reads the count and the marker of a stroke payload and checks that count
// values of `width` bytes fit in what follows. Returns false (payload used up)
// when the record is malformed; `markerSeen` tells whether a marker byte was
// there to compare.
bool readRunHeader(HandVolatileNode& node, uint8_t marker, uint32_t width, uint32_t* count,
                   bool* wrongMarker) {
    ByteStream& payload = node.payload;
    *wrongMarker = false;
    // The end test must precede the marker read below, which indexes the payload directly. A
    // missing marker leaves wrongMarker false, so callers print their message only for a real
    // mismatch.
    bool ok = readVarint(payload, count) && !payload.atEnd();
    if (ok && payload.data[payload.pos] != marker) {
        *wrongMarker = true;
        ok = false;
    }
    if (ok) {
        ++payload.pos;
        // Widened to 64 bits so that a huge count cannot wrap around and pass.
        ok = static_cast<uint64_t>(*count) * width <= static_cast<uint64_t>(payload.remaining());
    }
    if (!ok) {
        node.state = ERROR;
        payload.pos = static_cast<int32_t>(node.s_dwSize);
    }
    return ok;
}

}  // namespace

void Pressure::writeBytes(int, const uint8_t* data, int length) {
    // Length is in bytes, four per float; a trailing partial float is dropped.
    int32_t n = length >> 2;
    if (n <= 0) return;
    uint32_t un = static_cast<uint32_t>(n);
    // Payload size: items, count varint and marker. Five floats (20 bytes) give 5 + 1 + 1 = 7.
    s_dwSize = un + static_cast<uint32_t>(varintLength(un)) + 1;
    writeVarint(*m_pBuf, static_cast<uint32_t>(tag));
    writeVarint(*m_pBuf, s_dwSize);
    writeVarint(*m_pBuf, un);
    m_pBuf->appendByte(kFixedMarker);
    encodePressure(reinterpret_cast<const float*>(data), un, m_pBuf->extend(un));
    context->pressureCount.count += un;
}

int Pressure::parse(ByteStream& in) {
    int consumed = framedParse(in);
    if (consumed == 0) return 0;
    uint32_t n = 0;
    bool wrongMarker = false;
    if (!readRunHeader(*this, kFixedMarker, 1, &n, &wrongMarker)) {
        if (wrongMarker) printLine("Pressure check fix error\n");
        return 0;
    }
    // The largest count that passes is 536870911, giving 2147483644 bytes.
    if (4ull * n > 0x7FFFFFFFull) {  // the floats' byte length must fit the value's length
        state = ERROR;
        return 0;
    }
    float* p = context->allocFloats(static_cast<int32_t>(n));
    decodePressure(payload.data + payload.pos, n, p);
    payload.pos = static_cast<int32_t>(s_dwSize);
    setBytes(reinterpret_cast<const uint8_t*>(p), static_cast<int32_t>(4 * n));
    return consumed;
}

void Verbs::writeBytes(int, const uint8_t* data, int length) {
    if (length <= 0) return;
    uint32_t n = static_cast<uint32_t>(length);
    s_dwSize = n + static_cast<uint32_t>(varintLength(n)) + 1;
    writeVarint(*m_pBuf, static_cast<uint32_t>(tag));
    writeVarint(*m_pBuf, s_dwSize);
    writeVarint(*m_pBuf, n);
    m_pBuf->appendByte(kRawMarker);
    m_pBuf->appendBytes(data, n);
    context->verbsCount.count += n;
    printLine("verbs count=%d\n", static_cast<int>(context->verbsCount.count));
}

int Verbs::parse(ByteStream& in) {
    int consumed = framedParse(in);
    if (consumed == 0) return 0;
    uint32_t n = 0;
    bool wrongMarker = false;
    if (!readRunHeader(*this, kRawMarker, 1, &n, &wrongMarker)) {
        if (wrongMarker) printLine("Verbs check None error\n");
        return 0;
    }
    uint8_t* p = context->allocVerbs(static_cast<int32_t>(n));
    // memcpy requires valid pointers even for zero bytes, so an empty run skips it.
    if (n != 0) std::memcpy(p, payload.data + payload.pos, n);
    payload.pos = static_cast<int32_t>(s_dwSize);
    setBytes(p, static_cast<int32_t>(n));
    return consumed;
}

}  // namespace orvel
