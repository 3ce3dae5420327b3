#include "nodes/byte_run_nodes.h"

#include "codec/tags.h"

namespace orvel {

int ArrayNode::parse(ByteStream& in) {
    int consumed = framedParse(in);
    if (consumed == 0) return 0;
    // No marker byte inside the payload, or not the marker.
    if (s_dwSize == 0 || payload.data[0] != kRawMarker)
        return fail("TAG:0x%x, check!=0,error\n", static_cast<unsigned>(tag));
    setBytes(payload.data + 1, static_cast<int32_t>(s_dwSize - 1));
    consumePayload();
    return consumed;
}

void ArrayNode::writeBytes(int, const uint8_t* data, int length) {
    if (length < 0) return;
    appendArrayRecord(*m_pBuf, static_cast<uint8_t>(tag), data, static_cast<uint32_t>(length));
}

int VoidNode::parse(ByteStream& in) {
    int consumed = framedParse(in);
    if (consumed == 0) return 0;
    setBytes(payload.data, static_cast<int32_t>(s_dwSize));
    consumePayload();
    return consumed;
}

void VoidNode::writeBytes(int, const uint8_t* data, int length) {
    if (length < 0) return;
    m_pBuf->appendByte(static_cast<uint8_t>(tag));
    writeVarint(*m_pBuf, static_cast<uint32_t>(length));
    m_pBuf->appendBytes(data, static_cast<size_t>(length));
}

}  // namespace orvel
