#include "tables/counters.h"

namespace orvel {

int CountNode::parse(ByteStream& in) {
    viewRemainder(payload, in);
    eventTag = tag;
    state = NONE;
    uint32_t v = 0;
    if (!readVarint(payload, &v)) return fail();  // the counter runs past the end of the bytes given
    count = v;
    return payload.pos;
}

void CountNode::writeInt(int, int32_t v) {
    m_pBuf->appendByte(static_cast<uint8_t>(tag));
    writeVarint(*m_pBuf, static_cast<uint32_t>(v));
}

void CountNode::flush() {
    if (count == 0) return;
    writeVarint(*m_pBuf, static_cast<uint32_t>(tag));
    writeVarint(*m_pBuf, count);
}

}  // namespace orvel
