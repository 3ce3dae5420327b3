// The track (tag 84) and outline (83) nodes: the host writes a stroke as a
// PathData record, and they write it as the run records of stroke_runs.h.
#ifndef ORVEL_STROKES_TRACK_OUTLINE_H
#define ORVEL_STROKES_TRACK_OUTLINE_H

#include "Orvel.h"
#include "strokes/stroke_runs.h"

namespace orvel {

// A track or outline met as a record in a document (the library never writes
// one) is read by its size-prefixed framing alone.
class StrokeNode : public StrokeRecord {
public:
    using StrokeRecord::StrokeRecord;
    int parse(ByteStream& in) override;
    Node* pullNext() override;
    void writeLong(int tag, int64_t v) override;
    void writeInt(int tag, int32_t v) override;
    // Writes nothing: the write puts a stroke's records straight into the
    // output, and nothing is ever written inside a stroke (the serializer
    // refuses it). The size is left as a walk on the context read it: the
    // node may be the record a parser stands in.
    void flush() override {}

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
