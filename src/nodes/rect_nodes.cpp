#include "nodes/rect_nodes.h"

#include <cstring>

#include "codec/fixed_point.h"

namespace orvel {

int Rect124::parse(ByteStream& in) {
    viewRemainder(payload, in);
    eventTag = tag;
    state = VALUE;
    if (payload.remaining() < 8) return fail();
    for (int k = 0; k < 4; ++k) rect[k] = static_cast<float>(loadU16(payload.data + 2 * k)) * kCoordUnit;
    payload.pos = 8;
    setBytes(reinterpret_cast<const uint8_t*>(rect), 16);
    return 8;
}

void Rect124::writeBytes(int, const uint8_t* data, int length) {
    // Fewer than four floats: nothing can be written without reading past them.
    if (data == nullptr || length < 16) return;
    float coords[4];
    std::memcpy(coords, data, sizeof coords);
    uint8_t* out = m_pBuf->extend(9);
    out[0] = static_cast<uint8_t>(tag);
    for (int k = 0; k < 4; ++k) storeU16(out + 1 + 2 * k, fixedCode(coords[k], kCoordScale));
}

}  // namespace orvel
