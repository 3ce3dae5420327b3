#include "strokes/track_outline.h"

#include "codec/tags.h"
#include "strokes/stroke_store.h"

namespace orvel {

namespace {

// A record with no whole point, or with an empty second run, cannot be read back.
bool hasWholePoints(const ::PathData& r) { return r.pPoints != nullptr && r.nPointValues >= 2; }

// Byte count of n values of 4 bytes, as an int length (never overflowing).
int byteLength(int n) { return n > 0x1FFFFFFF ? 0x7FFFFFFC : 4 * n; }

}  // namespace

int StrokeNode::parse(ByteStream& in) {
    int consumed = framedParse(in);
    if (consumed == 0) return 0;
    // Read by its framing alone: an empty byte run, then the payload's records.
    setBytes(payload.data, 0);
    busy = true;
    return consumed;
}

Node* StrokeNode::pullNext() { return childStep(); }

void StrokeNode::writeInt(int, int32_t v) {
    if (sizeof(void*) > sizeof(int32_t)) {
        // A 32-bit value cannot name a record here; strokes come through writeLong.
        refuseWrite(tag == kTagTrack ? "Track check error\n" : "Outline check error\n");
        return;
    }
    writeStroke(*reinterpret_cast<const ::PathData*>(static_cast<uintptr_t>(static_cast<uint32_t>(v))));
}

void StrokeNode::writeLong(int, int64_t v) {
    if (sizeof(void*) <= sizeof(int32_t)) return;  // 32-bit builds take the address as an int
    writeStroke(*reinterpret_cast<const ::PathData*>(static_cast<uintptr_t>(v)));
}

void Track::writeStroke(const ::PathData& r) {
    if (r.pPressure == nullptr || r.nPressure <= 0 || !hasWholePoints(r)) {
        refuseWrite("Track check error\n");
        return;
    }
    // The run nodes write into this node's output; their own stays as it is
    // (they may be open as records of the document being written).
    store_.pointsNode.writeTo(*m_pBuf, reinterpret_cast<const uint8_t*>(r.pPoints),
                              byteLength(r.nPointValues));
    store_.pressureNode.writeTo(*m_pBuf, reinterpret_cast<const uint8_t*>(r.pPressure),
                                byteLength(r.nPressure));
    store_.tables.pathDataCount.count += 1;
}

void Outline::writeStroke(const ::PathData& r) {
    if (r.pVerbs == nullptr || r.nVerbs <= 0 || !hasWholePoints(r)) {
        refuseWrite("Outline check error\n");
        return;
    }
    payload.buffer.clear();
    store_.pointsNode.writeTo(payload.buffer, reinterpret_cast<const uint8_t*>(r.pPoints),
                              byteLength(r.nPointValues));
    store_.verbsNode.writeTo(payload.buffer, r.pVerbs, r.nVerbs);
    store_.tables.pathDataCount.count += 1;
    m_pBuf->appendByte(kTagShape);
    writeVarint(*m_pBuf, static_cast<uint32_t>(payload.buffer.size()));
    m_pBuf->appendRange(payload.buffer);
    payload.buffer.clear();
}

}  // namespace orvel
