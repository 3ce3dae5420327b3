#include "strokes/stroke_runs.h"

#include <cstring>

#include "codec/output.h"
#include "codec/tags.h"
#include "strokes/stroke_codec.h"
#include "strokes/stroke_store.h"

namespace orvel {

namespace {

// The most bytes a value's 32-bit length can count.
constexpr uint64_t kMaxValueBytes = 0x7FFFFFFF;

// Reads the count and the marker of a run record's payload at p (before end)
// and checks that count values of `width` bytes fit in what follows. Returns
// where the values start, or null when the record is malformed; `wrongMarker`
// tells whether a marker byte was there and was not `marker`.
inline const uint8_t* runValues(const uint8_t* p, const uint8_t* end, uint8_t marker, uint32_t width,
                                uint32_t* count, bool* wrongMarker) {
    *wrongMarker = false;
    if (!decodeVarint<5>(p, end, count) || p >= end) return nullptr;
    if (*p != marker) {
        *wrongMarker = true;
        return nullptr;
    }
    ++p;
    if (static_cast<uint64_t>(*count) * width > static_cast<uint64_t>(end - p)) return nullptr;
    return p;
}

// runValues on a record's read view, whose position moves to the values.
bool readRunHeader(ByteStream& payload, uint8_t marker, uint32_t width, uint32_t* count, bool* wrongMarker) {
    const uint8_t* values =
        runValues(payload.data + payload.pos, payload.data + payload.size, marker, width, count, wrongMarker);
    if (values == nullptr) return false;
    payload.pos = static_cast<int32_t>(values - payload.data);
    return true;
}

// A run record read in one pass from just after its tag byte: where its
// payload and its values start, their count and where the record ends.
struct RunSpan {
    const uint8_t* payload;
    const uint8_t* values;
    uint32_t count;
    const uint8_t* end;
};

// Reads the run record at p (after its tag byte) whose bytes must lie before
// `limit`. False when it is not well formed: the record-by-record read then
// says what is wrong.
inline bool spanRun(const uint8_t* p, const uint8_t* limit, uint8_t marker, uint32_t width, RunSpan* run) {
    uint32_t size = 0;
    if (!decodeVarint<5>(p, limit, &size) || size > static_cast<uint64_t>(limit - p)) return false;
    bool wrongMarker = false;
    run->payload = p;
    run->end = p + size;
    run->values = runValues(p, run->end, marker, width, &run->count, &wrongMarker);
    return run->values != nullptr;
}

// Appends a run record's tag byte, size prefix, count and marker, and room
// for its `body` bytes of values, with one check of the room; returns where
// the values go.
inline uint8_t* appendRunHeader(ByteArray& out, uint8_t tag, uint32_t size, uint32_t count, uint8_t marker,
                                size_t body) {
    if (size < 0x80 && out.hasRoom(4 + body)) {
        // The common short run: the size and the count one byte each.
        uint8_t* p = out.tail();
        p[0] = tag;
        p[1] = static_cast<uint8_t>(size);
        p[2] = static_cast<uint8_t>(count);  // below the size
        p[3] = marker;
        out.commit(4 + body);
        return p + 4;
    }
    size_t sizeLength = static_cast<size_t>(varintLength(size));
    size_t header = 2 + sizeLength + static_cast<size_t>(varintLength(count));
    uint8_t* p = out.extend(header + body);
    p[0] = tag;
    putVarintExact(p + 1, size);
    putVarintExact(p + 1 + sizeLength, count);
    p[header - 1] = marker;
    return p + header;
}

}  // namespace

void Points::writeTo(ByteArray& out, const uint8_t* data, int length) {
    int32_t n = length >> 3;
    if (n <= 0) return;
    uint32_t un = static_cast<uint32_t>(n);
    uint64_t body = 4ull * un;
    s_dwSize = static_cast<uint32_t>(body + static_cast<uint64_t>(varintLength(un)) + 1);
    uint8_t* values = appendRunHeader(out, static_cast<uint8_t>(tag), s_dwSize, un, kFixedPointMarker,
                                      static_cast<size_t>(body));
    // Room past the record (kept by most outputs) lets short runs skip the scalar loop.
    if (out.hasRoom(kEncodeSlack)) {
        encodePointsWithSlack(reinterpret_cast<const float*>(data), un, values);
    } else {
        encodePoints(reinterpret_cast<const float*>(data), un, values);
    }
    store_.tables.pointCount.count += un;
}

int Points::parse(ByteStream& in) {
    const uint8_t* limit = in.data + in.size;
    RunSpan points;
    RunSpan partner;
    if (!spanRun(in.data + in.pos, limit, kFixedPointMarker, 4, &points) ||
        8ull * points.count > kMaxValueBytes || points.end >= limit)
        return parseRecord(in);
    uint8_t partnerTag = *points.end;
    bool pressure = partnerTag == kTagPressure;
    if (!pressure && partnerTag != kTagVerbs) return parseRecord(in);
    if (!spanRun(points.end + 1, limit, pressure ? kFixedPointMarker : kRawMarker, 1, &partner) ||
        (pressure && 4ull * partner.count > kMaxValueBytes))
        return parseRecord(in);
    uint32_t n = points.count;
    uint32_t m = partner.count;
    float* xy;
    float* z = nullptr;
    uint8_t* verbs = nullptr;
    if (pressure) {
        xy = store_.allocFloatPair(static_cast<int32_t>(2 * n), static_cast<int32_t>(m), &z);
        decodePressureWithin(partner.values, m, z, limit);
    } else {
        xy = store_.allocFloats(static_cast<int32_t>(2 * n));
        verbs = store_.allocVerbs(static_cast<int32_t>(m));
        if (m != 0) std::memcpy(verbs, partner.values, m);
    }
    decodePointsWithin(points.values, n, xy, limit);
    setBytes(reinterpret_cast<const uint8_t*>(xy), static_cast<int32_t>(8 * n));
    ::PathData* r = store_.allocPathData();
    int32_t count = static_cast<int32_t>(m);
    *r = ::PathData{xy, static_cast<int32_t>(2 * n), z, pressure ? count : 0, verbs, pressure ? 0 : count, 0};
    // The node as the record-by-record read leaves it.
    state = VALUE;
    payload.data = points.payload;
    s_dwSize = static_cast<uint32_t>(points.end - points.payload);
    int32_t joined = tagLength + static_cast<int32_t>(partner.end - (points.end + 1));
    reportStroke(r, partnerTag, joined);
    return static_cast<int32_t>(partner.end - (in.data + in.pos));
}

inline void Points::reportStroke(::PathData* r, uint8_t partnerTag, int32_t joined) {
    eventTag = partnerTag == kTagPressure ? kTagTrack : kTagOutline;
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
    s_dwSize += static_cast<uint32_t>(joined);
    payload.size = static_cast<int32_t>(s_dwSize);
    consumePayload();
}

int Points::parseRecord(ByteStream& in) {
    int consumed = framedParse(in);
    if (consumed == 0) return 0;
    uint32_t n = 0;
    bool wrongMarker = false;
    // The coordinates (4 bytes a point) must lie inside the payload.
    if (!readRunHeader(payload, kFixedPointMarker, 4, &n, &wrongMarker))
        return wrongMarker ? fail("Points check fix error\n") : fail();
    // Their floats must be countable in the value's 32-bit length.
    if (8ull * n > kMaxValueBytes) return fail();
    float* p = store_.allocFloats(static_cast<int32_t>(2 * n));
    decodePoints(payload.data + payload.pos, n, p);
    consumePayload();
    setBytes(reinterpret_cast<const uint8_t*>(p), static_cast<int32_t>(8 * n));
    return pairStroke(in, consumed);
}

int Points::pairStroke(ByteStream& in, int consumed) {
    // The byte after the points record, in the stream that encloses it.
    int64_t next = static_cast<int64_t>(in.pos) + consumed;
    if (next >= in.size) return consumed;
    uint8_t b = in.data[next];
    if (b != kTagPressure && b != kTagVerbs) return consumed;
    ByteStream& joinedView = joinedView_;
    joinedView.data = in.data;
    joinedView.size = in.size;
    joinedView.pos = static_cast<int32_t>(next + 1);
    HandVolatileNode& partner =
        b == kTagPressure ? static_cast<HandVolatileNode&>(store_.pressureNode) : store_.verbsNode;
    int e = partner.parse(joinedView);
    // A malformed joined record fails the stroke; the enclosing stream stays
    // in front of the points record.
    if (e == 0) return fail();
    ::PathData* r = store_.allocPathData();
    *r = ::PathData{};
    r->pPoints = reinterpret_cast<const float*>(value.bytes.data);
    r->nPointValues = value.bytes.length / 4;
    if (b == kTagPressure) {
        r->pPressure = reinterpret_cast<const float*>(partner.value.bytes.data);
        r->nPressure = partner.value.bytes.length / 4;
    } else {
        r->pVerbs = partner.value.bytes.data;
        r->nVerbs = partner.value.bytes.length;
    }
    reportStroke(r, b, tagLength + e);
    return consumed + tagLength + e;
}

void Pressure::writeTo(ByteArray& out, const uint8_t* data, int length) {
    int32_t n = length >> 2;
    if (n <= 0) return;
    uint32_t un = static_cast<uint32_t>(n);
    s_dwSize = un + static_cast<uint32_t>(varintLength(un)) + 1;
    // The tag is written as a varint: one byte, as the pressure tag is below 128.
    uint8_t* values = appendRunHeader(out, static_cast<uint8_t>(tag), s_dwSize, un, kFixedPointMarker, un);
    if (out.hasRoom(kEncodeSlack)) {
        encodePressureWithSlack(reinterpret_cast<const float*>(data), un, values);
    } else {
        encodePressure(reinterpret_cast<const float*>(data), un, values);
    }
    store_.tables.pressureCount.count += un;
}

int Pressure::parse(ByteStream& in) {
    int consumed = framedParse(in);
    if (consumed == 0) return 0;
    uint32_t n = 0;
    bool wrongMarker = false;
    if (!readRunHeader(payload, kFixedPointMarker, 1, &n, &wrongMarker))
        return wrongMarker ? fail("Pressure check fix error\n") : fail();
    if (4ull * n > kMaxValueBytes) return fail();  // the floats' byte length must fit the value's length
    float* p = store_.allocFloats(static_cast<int32_t>(n));
    decodePressure(payload.data + payload.pos, n, p);
    consumePayload();
    setBytes(reinterpret_cast<const uint8_t*>(p), static_cast<int32_t>(4 * n));
    return consumed;
}

void Verbs::writeTo(ByteArray& out, const uint8_t* data, int length) {
    if (length <= 0) return;
    uint32_t n = static_cast<uint32_t>(length);
    s_dwSize = n + static_cast<uint32_t>(varintLength(n)) + 1;
    // The tag is written as a varint: one byte, as the verbs tag is below 128.
    std::memcpy(appendRunHeader(out, static_cast<uint8_t>(tag), s_dwSize, n, kRawMarker, n), data, n);
    store_.tables.verbsCount.count += n;
    printLine("verbs count=%d\n", static_cast<int>(store_.tables.verbsCount.count));
}

int Verbs::parse(ByteStream& in) {
    int consumed = framedParse(in);
    if (consumed == 0) return 0;
    uint32_t n = 0;
    bool wrongMarker = false;
    if (!readRunHeader(payload, kRawMarker, 1, &n, &wrongMarker))
        return wrongMarker ? fail("Verbs check None error\n") : fail();
    uint8_t* p = store_.allocVerbs(static_cast<int32_t>(n));
    if (n != 0) std::memcpy(p, payload.data + payload.pos, n);
    consumePayload();
    setBytes(p, static_cast<int32_t>(n));
    return consumed;
}

}  // namespace orvel
