#include "nodes/value_nodes.h"

#include <cstring>

namespace orvel {

int LongNode::parse(ByteStream& in) {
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

int FloatNode::parse(ByteStream& in) {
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

void LongNode::writeInt(int, int32_t v) {
    m_pBuf->appendByte(static_cast<uint8_t>(tag));
    writeVarint(*m_pBuf, static_cast<uint32_t>(v));
}

void FloatNode::writeFloat(int, float v) {
    uint8_t* out = m_pBuf->extend(5);
    out[0] = static_cast<uint8_t>(tag);
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    storeU32(out + 1, bits);
}

}  // namespace orvel
