// The run records of a stroke: points (tags 50 and 67), pressure (51) and
// verbs (52), each a count, a marker and the values. A pressure or verbs
// record directly after a points record joins it into one stroke.
#ifndef ORVEL_STROKES_STROKE_RUNS_H
#define ORVEL_STROKES_STROKE_RUNS_H

#include "Orvel.h"
#include "nodes/node.h"

namespace orvel {

class StrokeStore;

// The base of the stroke records' nodes (points, pressure, verbs, track and
// outline): each reaches its sibling nodes, the stroke counters and the pools
// through the context's stroke store.
class StrokeRecord : public HandVolatileNode {
public:
    StrokeRecord(int32_t tag, Context* context, StrokeStore& store)
        : HandVolatileNode(tag, context), store_(store) {}

protected:
    StrokeStore& store_;
};

class Points final : public StrokeRecord {
public:
    using StrokeRecord::StrokeRecord;
    // A points record and the pressure or verbs record right after it are
    // read in one pass: one bounds check per record, one pool request for
    // the floats, one PathData. When the pair is not there or not well
    // formed, nothing is taken from the pools and parseRecord reads the
    // records one by one and reports what is wrong.
    int parse(ByteStream& in) override;
    void writeBytes(int, const uint8_t* data, int length) override { writeTo(*m_pBuf, data, length); }
    // writeBytes into `out` instead of m_pBuf.
    void writeTo(ByteArray& out, const uint8_t* data, int length);

private:
    // The points record alone, then the record joined to it (pairStroke).
    int parseRecord(ByteStream& in);
    // Joins a pressure or verbs record that directly follows the points record
    // (`consumed` bytes) in `in`; returns the bytes of both, or 0 on failure,
    // like a parse.
    int pairStroke(ByteStream& in, int consumed);
    // Makes the event the stroke r, joined from a record of partnerTag that
    // takes `joined` bytes after the points record.
    void reportStroke(::PathData* r, uint8_t partnerTag, int32_t joined);

    ByteStream joinedView_;  // read view of the joined record, kept to spare a stream per stroke
};

class Pressure final : public StrokeRecord {
public:
    using StrokeRecord::StrokeRecord;
    int parse(ByteStream& in) override;
    void writeBytes(int, const uint8_t* data, int length) override { writeTo(*m_pBuf, data, length); }
    // writeBytes into `out` instead of m_pBuf.
    void writeTo(ByteArray& out, const uint8_t* data, int length);
};

class Verbs final : public StrokeRecord {
public:
    using StrokeRecord::StrokeRecord;
    int parse(ByteStream& in) override;
    void writeBytes(int, const uint8_t* data, int length) override { writeTo(*m_pBuf, data, length); }
    // writeBytes into `out` instead of m_pBuf.
    void writeTo(ByteArray& out, const uint8_t* data, int length);
};

}  // namespace orvel

#endif
