// Stroke records: points (tags 50 and 67), pressure (51), verbs (52), and the
// track (84) and outline (83) nodes that write them from a PathData record.
#ifndef ORVEL_STROKES_STROKE_NODES_H
#define ORVEL_STROKES_STROKE_NODES_H

#include "Orvel.h"
#include "nodes/node.h"

namespace orvel {

class Points final : public HandVolatileNode {
public:
    using HandVolatileNode::HandVolatileNode;
    int parse(ByteStream& in) override;
    void writeBytes(int tag, const uint8_t* data, int length) override;

private:
    // Joins a pressure or verbs record that directly follows the points record
    // in `in`; returns the bytes it consumed beyond `consumed`, or -1 on failure.
    int pairStroke(ByteStream& in, int consumed);

    ByteStream joinedView_;  // read view of the joined record, kept to spare a stream per stroke
};

class Pressure final : public HandVolatileNode {
public:
    using HandVolatileNode::HandVolatileNode;
    int parse(ByteStream& in) override;
    void writeBytes(int tag, const uint8_t* data, int length) override;
};

class Verbs final : public HandVolatileNode {
public:
    using HandVolatileNode::HandVolatileNode;
    int parse(ByteStream& in) override;
    void writeBytes(int tag, const uint8_t* data, int length) override;
};

// A track or outline met as a record in a document (the library never writes
// one) is read by its size-prefixed framing alone.
class StrokeNode : public HandVolatileNode {
public:
    using HandVolatileNode::HandVolatileNode;
    int parse(ByteStream& in) override;
    Node* pullNext() override;
    void writeLong(int tag, int64_t v) override;
    void writeInt(int tag, int32_t v) override;

protected:
    // Checks the record and writes the stroke's records (nothing on a failed check).
    virtual void writeStroke(const ::PathData& r) = 0;
};

class Track final : public StrokeNode {
public:
    using StrokeNode::StrokeNode;

private:
    void writeStroke(const ::PathData& r) override;
};

class Outline final : public StrokeNode {
public:
    using StrokeNode::StrokeNode;

private:
    void writeStroke(const ::PathData& r) override;
};

}  // namespace orvel

#endif
