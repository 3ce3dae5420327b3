/*
 * Appends integer and float records to the node's buffer; a negative integer goes as its unsigned
 * 32-bit pattern.
 */
#include "nodes/value_nodes.h"

#include <cstring>

namespace orvel {

void LongNode::writeInt(int, int32_t v) {
    appendIntegerRecord(*m_pBuf, static_cast<uint8_t>(tag), static_cast<uint32_t>(v));
}

void FloatNode::writeFloat(int, float v) { appendFloatRecord(*m_pBuf, static_cast<uint8_t>(tag), v); }

}  // namespace orvel
