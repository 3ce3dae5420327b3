#include "sources/offsets_run.h"

#include "codec/tags.h"

namespace orvel {

void Offsets::writeBytes(int, const uint8_t* data, int length) {
    if (length <= 0) return;
    uint32_t n = static_cast<uint32_t>(length) / 4;
    s_dwSize = static_cast<uint32_t>(tagLength) + static_cast<uint32_t>(varintLength(n)) +
               static_cast<uint32_t>(length);
    m_pBuf->appendByte(static_cast<uint8_t>(tag));
    writeVarint(*m_pBuf, s_dwSize);
    writeVarint(*m_pBuf, n);
    m_pBuf->appendByte(kRawMarker);
    m_pBuf->appendBytes(data, static_cast<size_t>(length));
}

int Offsets::parse(ByteStream& in) {
    int consumed = framedParse(in);
    if (consumed == 0) return fail("offsets error\n");
    uint16_t n = 0;
    bool complete = readShortVarint(payload, &n) && !payload.atEnd();
    if (!complete || payload.data[payload.pos] != kRawMarker ||
        4u * n > static_cast<uint32_t>(payload.remaining() - 1)) {
        // A wrong marker, or a count that promises more than the payload holds.
        return fail("offsets check error\n");
    }
    ++payload.pos;
    setBytes(payload.data + payload.pos, static_cast<int32_t>(4u * n));
    // The whole payload is used, also a remainder of 1 to 3 bytes after the
    // value that a length not a multiple of 4 leaves.
    consumePayload();
    return consumed;
}

}  // namespace orvel
