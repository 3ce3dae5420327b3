#include "nodes/value_nodes.h"

#include <cstring>

namespace orvel {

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
