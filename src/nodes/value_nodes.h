// Integer and float records: a tag byte and a varint, or a tag byte and the
// four bytes of an IEEE single.
#ifndef ORVEL_NODES_VALUE_NODES_H
#define ORVEL_NODES_VALUE_NODES_H

#include "nodes/node.h"

namespace orvel {

class LongNode : public HandNode {
public:
    using HandNode::HandNode;
    int parse(ByteStream& in) override;
    // Writes the node's own tag byte, whatever tag the write names.
    void writeInt(int tag, int32_t v) override;
};

class LongNodeGlobal final : public LongNode {
public:
    using LongNode::LongNode;
    bool isGlobal() const override { return true; }
};

class FloatNode : public HandNode {
public:
    using HandNode::HandNode;
    int parse(ByteStream& in) override;
    void writeFloat(int tag, float v) override;
};

class FloatNodeGlobal final : public FloatNode {
public:
    using FloatNode::FloatNode;
    bool isGlobal() const override { return true; }
};

}  // namespace orvel

#endif
