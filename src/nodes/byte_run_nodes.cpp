#include "nodes/byte_run_nodes.h"

#include "codec/output.h"
#include "codec/tags.h"

namespace orvel {

int ArrayNode::parse(ByteStream& in) {
    int consumed = framedParse(in);
    if (consumed == 0) return 0;
    if (s_dwSize == 0) {
        // No marker byte inside the payload.
        printLine("TAG:0x%x, check!=0,error\n", static_cast<unsigned>(tag));
        state = ERROR;
        return 0;
    }
    uint8_t marker = payload.data[0];
    payload.pos = 1;
    if (marker != kRawMarker) {
        printLine("TAG:0x%x, check!=0,error\n", static_cast<unsigned>(tag));
        state = ERROR;
        payload.pos = static_cast<int32_t>(s_dwSize);  // nothing to pull
        return 0;
    }
    setBytes(payload.data + 1, static_cast<int32_t>(s_dwSize - 1));
    payload.pos = static_cast<int32_t>(s_dwSize);
    return consumed;
}

void ArrayNode::writeBytes(int, const uint8_t* data, int length) {
    if (length < 0) return;
    m_pBuf->appendByte(static_cast<uint8_t>(tag));
    writeVarint(*m_pBuf, static_cast<uint32_t>(length) + 1);
    m_pBuf->appendByte(kRawMarker);
    m_pBuf->appendBytes(data, static_cast<size_t>(length));
}

int VoidNode::parse(ByteStream& in) {
    int consumed = framedParse(in);
    if (consumed == 0) return 0;
    setBytes(payload.data, static_cast<int32_t>(s_dwSize));
    payload.pos = static_cast<int32_t>(s_dwSize);
    return consumed;
}

void VoidNode::writeBytes(int, const uint8_t* data, int length) {
    if (length < 0) return;
    m_pBuf->appendByte(static_cast<uint8_t>(tag));
    writeVarint(*m_pBuf, static_cast<uint32_t>(length));
    m_pBuf->appendBytes(data, static_cast<size_t>(length));
}

}  // namespace orvel
