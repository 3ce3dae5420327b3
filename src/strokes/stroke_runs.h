// The run records of a stroke: points (tags 50 and 67), pressure (51) and
// verbs (52), each a count, a marker and the values. A pressure or verbs
// record directly after a points record joins it into one stroke.
#ifndef ORVEL_STROKES_STROKE_RUNS_H
#define ORVEL_STROKES_STROKE_RUNS_H

#include "nodes/node.h"

namespace orvel {

class Points final : public HandVolatileNode {
public:
    using HandVolatileNode::HandVolatileNode;
    int parse(ByteStream& in) override;
    void writeBytes(int tag, const uint8_t* data, int length) override;

private:
    // Joins a pressure or verbs record that directly follows the points record
    // (`consumed` bytes) in `in`; returns the bytes of both, or 0 on failure,
    // like a parse.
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

}  // namespace orvel

#endif
