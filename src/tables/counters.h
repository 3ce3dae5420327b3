// The four stroke counters (tags 5 to 8): how many strokes, verb bytes,
// points and pressure values the document holds.
#ifndef ORVEL_TABLES_COUNTERS_H
#define ORVEL_TABLES_COUNTERS_H

#include "nodes/node.h"

namespace orvel {

class CountNode : public HandNode {
public:
    using HandNode::HandNode;
    int parse(ByteStream& in) override;
    void flush() override;
    bool isGlobal() const override { return true; }
    // A counter record given by the host: the tag and the varint of the value.
    void writeInt(int tag, int32_t v) override;

    uint32_t count = 0;
};

class PathDataCount final : public CountNode {
public:
    using CountNode::CountNode;
};
class VerbsCount final : public CountNode {
public:
    using CountNode::CountNode;
};
class PointCount final : public CountNode {
public:
    using CountNode::CountNode;
};
class PressureCount final : public CountNode {
public:
    using CountNode::CountNode;
};

}  // namespace orvel

#endif
