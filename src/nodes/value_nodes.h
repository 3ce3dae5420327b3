// Integer and float records: a tag byte and a varint, or a tag byte and the
// four bytes of an IEEE single.
#ifndef ORVEL_NODES_VALUE_NODES_H
#define ORVEL_NODES_VALUE_NODES_H

#include <cstring>

#include "nodes/node.h"

namespace orvel {

// The records appended straight to an output. The integer record is the tag
// byte and the varint of the value.
inline void appendIntegerRecord(ByteArray& out, uint8_t tag, uint32_t v) {
    if (out.hasRoom(1 + kVarintRoom)) {
        uint8_t* p = out.tail();
        p[0] = tag;
        out.commit(1 + putVarint(p + 1, v));
        return;
    }
    out.appendByte(tag);
    writeVarint(out, v);
}

// The float record: the tag byte and the four bytes of the IEEE single.
inline void appendFloatRecord(ByteArray& out, uint8_t tag, float v) {
    uint8_t* p = out.extend(5);
    p[0] = tag;
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    storeU32(p + 1, bits);
}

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
