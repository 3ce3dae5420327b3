#include "strokes/stroke_runs.h"

#include <cstring>

#include "codec/output.h"
#include "codec/tags.h"
#include "context/hand_context.h"
#include "strokes/stroke_codec.h"

namespace orvel {

namespace {

// Reads the count and the marker of a stroke payload and checks that count
// values of `width` bytes fit in what follows. Returns false (payload used up)
// when the record is malformed; `markerSeen` tells whether a marker byte was
// there to compare.
bool readRunHeader(HandVolatileNode& node, uint8_t marker, uint32_t width, uint32_t* count,
                   bool* wrongMarker) {
    ByteStream& payload = node.payload;
    *wrongMarker = false;
    bool ok = readVarint(payload, count) && !payload.atEnd();
    if (ok && payload.data[payload.pos] != marker) {
        *wrongMarker = true;
        ok = false;
    }
    if (ok) {
        ++payload.pos;
        ok = static_cast<uint64_t>(*count) * width <= static_cast<uint64_t>(payload.remaining());
    }
    if (!ok) {
        node.state = ERROR;
        payload.pos = static_cast<int32_t>(node.s_dwSize);
    }
    return ok;
}

}  // namespace

void Points::writeBytes(int, const uint8_t* data, int length) {
    int32_t n = length >> 3;
    if (n <= 0) return;
    uint32_t un = static_cast<uint32_t>(n);
    uint64_t body = 4ull * un;
    s_dwSize = static_cast<uint32_t>(body + static_cast<uint64_t>(varintLength(un)) + 1);
    m_pBuf->appendByte(static_cast<uint8_t>(tag));
    writeVarint(*m_pBuf, s_dwSize);
    writeVarint(*m_pBuf, un);
    m_pBuf->appendByte(kFixedPointMarker);
    encodePoints(reinterpret_cast<const float*>(data), un, m_pBuf->extend(static_cast<size_t>(body)));
    context->pointCount.count += un;
}

int Points::parse(ByteStream& in) {
    int consumed = framedParse(in);
    if (consumed == 0) return 0;
    uint32_t n = 0;
    bool complete = readVarint(payload, &n);
    if (!complete || payload.atEnd() || payload.data[payload.pos] != kFixedPointMarker) {
        if (complete && !payload.atEnd()) printLine("Points check fix error\n");
        state = ERROR;
        payload.pos = static_cast<int32_t>(s_dwSize);  // nothing to pull
        return 0;
    }
    ++payload.pos;
    // The coordinates must lie inside the payload, and their floats must be
    // countable in the value's 32-bit length.
    if (4ull * n > static_cast<uint64_t>(payload.remaining()) || 8ull * n > 0x7FFFFFFFull) {
        state = ERROR;
        payload.pos = static_cast<int32_t>(s_dwSize);
        return 0;
    }
    float* p = context->allocFloats(static_cast<int32_t>(2 * n));
    decodePoints(payload.data + payload.pos, n, p);
    payload.pos = static_cast<int32_t>(s_dwSize);
    setBytes(reinterpret_cast<const uint8_t*>(p), static_cast<int32_t>(8 * n));
    int joined = pairStroke(in, consumed);
    if (joined < 0) return 0;
    return consumed + joined;
}

int Points::pairStroke(ByteStream& in, int consumed) {
    // The byte after the points record, in the stream that encloses it.
    int64_t next = static_cast<int64_t>(in.pos) + consumed;
    if (next >= in.size) return 0;
    uint8_t b = in.data[next];
    if (b != kTagPressure && b != kTagVerbs) return 0;
    ByteStream& joinedView = joinedView_;
    joinedView.data = in.data;
    joinedView.size = in.size;
    joinedView.pos = static_cast<int32_t>(next + 1);
    HandVolatileNode& partner =
        b == kTagPressure ? static_cast<HandVolatileNode&>(context->pressureNode) : context->verbsNode;
    int e = partner.parse(joinedView);
    if (e == 0) {
        // The joined record is malformed: the stroke fails and the enclosing
        // stream stays in front of the points record.
        state = ERROR;
        return -1;
    }
    ::PathData* r = context->allocPathData();
    *r = ::PathData{};
    r->pPoints = reinterpret_cast<const float*>(value.bytes.data);
    r->nPointValues = value.bytes.length / 4;
    if (b == kTagPressure) {
        r->pPressure = reinterpret_cast<const float*>(partner.value.bytes.data);
        r->nPressure = partner.value.bytes.length / 4;
        eventTag = kTagTrack;
    } else {
        r->pVerbs = partner.value.bytes.data;
        r->nVerbs = partner.value.bytes.length;
        eventTag = kTagOutline;
    }
    valueType = VALUE_INT;
    // The address goes in the integer word on 32-bit builds and in the whole
    // 64-bit word elsewhere; the pointer word keeps the point floats.
    if (sizeof(void*) <= sizeof(int32_t)) {
        value.i = static_cast<int32_t>(reinterpret_cast<uintptr_t>(r));
    } else {
        const uint8_t* floats = value.bytes.data;
        value.l = static_cast<int64_t>(reinterpret_cast<uintptr_t>(r));
        value.bytes.data = floats;
    }
    // The payload now counts as consumed up to the end of the joined record.
    s_dwSize += static_cast<uint32_t>(tagLength + e);
    payload.size = static_cast<int32_t>(s_dwSize);
    payload.pos = static_cast<int32_t>(s_dwSize);
    return tagLength + e;
}

void Pressure::writeBytes(int, const uint8_t* data, int length) {
    int32_t n = length >> 2;
    if (n <= 0) return;
    uint32_t un = static_cast<uint32_t>(n);
    s_dwSize = un + static_cast<uint32_t>(varintLength(un)) + 1;
    writeVarint(*m_pBuf, static_cast<uint32_t>(tag));
    writeVarint(*m_pBuf, s_dwSize);
    writeVarint(*m_pBuf, un);
    m_pBuf->appendByte(kFixedPointMarker);
    encodePressure(reinterpret_cast<const float*>(data), un, m_pBuf->extend(un));
    context->pressureCount.count += un;
}

int Pressure::parse(ByteStream& in) {
    int consumed = framedParse(in);
    if (consumed == 0) return 0;
    uint32_t n = 0;
    bool wrongMarker = false;
    if (!readRunHeader(*this, kFixedPointMarker, 1, &n, &wrongMarker)) {
        if (wrongMarker) printLine("Pressure check fix error\n");
        return 0;
    }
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
    if (n != 0) std::memcpy(p, payload.data + payload.pos, n);
    payload.pos = static_cast<int32_t>(s_dwSize);
    setBytes(p, static_cast<int32_t>(n));
    return consumed;
}

}  // namespace orvel
