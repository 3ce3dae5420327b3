#include "incremental/record_extent.h"

#include <algorithm>

#include "codec/byte_stream.h"
#include "codec/tags.h"

namespace orvel {

namespace {

// What "not known yet" means: one more byte than there is.
size_t oneMore(size_t have, size_t left) { return std::min(have + 1, left); }

// Bytes of the varint at p[at] (with the record before it), or 0 when `have`
// ends inside it. A varint stops after kMaxVarint bytes in any case.
size_t varintEnd(const uint8_t* p, size_t at, size_t have) {
    for (size_t k = 0; k < kMaxVarint; ++k) {
        if (at + k >= have) return 0;
        if (p[at + k] < 0x80) return at + k + 1;
    }
    return at + kMaxVarint;
}

// End of the size-prefixed record whose prefix starts at p[at], 0 when the
// prefix is not complete; a size beyond `left` gives `left`.
size_t framedEnd(const uint8_t* p, size_t at, size_t have, size_t left) {
    size_t prefixEnd = varintEnd(p, at, have);
    if (prefixEnd == 0) return 0;
    const uint8_t* q = p + at;
    uint32_t size = 0;
    decodeVarint<kMaxVarint>(q, p + prefixEnd, &size);
    uint64_t end = static_cast<uint64_t>(prefixEnd) + size;
    return end > left ? left : static_cast<size_t>(end);
}

bool isFramed(RecordKind k) {
    switch (k) {
        case RecordKind::kContainer:
        case RecordKind::kShape:
        case RecordKind::kCandidate:
        case RecordKind::kDrawAttribTable:
        case RecordKind::kTransformTable:
        case RecordKind::kOffsetTable:
        case RecordKind::kOffsetsRun:
        case RecordKind::kRawBytes:
        case RecordKind::kByteArray:
        case RecordKind::kStroke:
            return true;
        default:
            return false;
    }
}

bool isOneVarint(RecordKind k) {
    return k == RecordKind::kInteger || k == RecordKind::kCounter || k == RecordKind::kDrawAttribIndex ||
           k == RecordKind::kTransformIndex;
}

// A points record and, when a pressure or verbs record follows it, that one
// too: the points node pairs them into one stroke.
size_t pointsNeed(const uint8_t* p, size_t have, size_t left) {
    size_t end = framedEnd(p, 1, have, left);
    if (end == 0) return oneMore(have, left);
    if (end == left) return left;
    if (end >= have) return end + 1;  // the byte after it decides
    if (p[end] != kTagPressure && p[end] != kTagVerbs) return end;
    size_t pairEnd = framedEnd(p, end + 1, have, left);
    return pairEnd != 0 ? pairEnd : oneMore(have, left);
}

}  // namespace

size_t topRecordNeed(const uint8_t* p, size_t have, size_t left) {
    if (have == 0) return std::min<size_t>(1, left);
    RecordKind kind = recordKind(p[0]);
    size_t need;
    if (kind == RecordKind::kNone) {
        need = 1;
    } else if (kind == RecordKind::kFloat) {
        need = 5;
    } else if (kind == RecordKind::kRect) {
        need = 9;
    } else if (isOneVarint(kind)) {
        need = varintEnd(p, 1, have);
        if (need == 0) return oneMore(have, left);
    } else if (isFramed(kind)) {
        need = framedEnd(p, 1, have, left);
        if (need == 0) return oneMore(have, left);
    } else if (kind == RecordKind::kPoints) {
        return pointsNeed(p, have, left);
    } else {
        need = left;  // sources and proxies: read with the rest of the body
    }
    return std::min(need, left);
}

}  // namespace orvel
