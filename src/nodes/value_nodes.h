// Integer and float records: a tag byte and a varint, or a tag byte and the
// four bytes of an IEEE single.
#ifndef ORVEL_NODES_VALUE_NODES_H
#define ORVEL_NODES_VALUE_NODES_H

#include <cstring>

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

// Inline: the containers' child step calls them directly (Context::readChild).
inline int LongNode::parse(ByteStream& in) {
    viewRemainder(payload, in);
    state = VALUE;
    eventTag = tag;
    valueType = VALUE_INT;
    uint32_t v = 0;
    if (!readVarint(payload, &v)) return fail();  // the varint runs past the end of the bytes given
    // The whole 64-bit word holds the value, so getLong agrees with getInt.
    value.l = static_cast<int32_t>(v);
    return payload.pos;
}

inline int FloatNode::parse(ByteStream& in) {
    viewRemainder(payload, in);
    eventTag = tag;
    state = VALUE;
    valueType = VALUE_FLOAT;
    if (payload.remaining() < 4) return fail();
    uint32_t bits = loadU32(payload.data);
    std::memcpy(&value.f, &bits, sizeof bits);
    payload.pos = 4;
    return 4;
}

}  // namespace orvel

#endif
