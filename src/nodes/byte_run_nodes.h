// Byte-run records: the array record (size prefix, marker 0, data) and the
// void record (size prefix, data).
#ifndef ORVEL_NODES_BYTE_RUN_NODES_H
#define ORVEL_NODES_BYTE_RUN_NODES_H

#include <cstring>

#include "codec/tags.h"
#include "nodes/node.h"

namespace orvel {

// The array record appended straight to an output: the tag byte, the size
// (the marker and the data), the marker and the data, with one reserve and
// one copy. Data inside the output itself is found again after a growth.
inline void appendArrayRecord(ByteArray& out, uint8_t tag, const uint8_t* data, uint32_t length) {
    uint32_t size = length + 1;
    size_t total = 2 + static_cast<size_t>(varintLength(size)) + length;
    if (out.holds(data)) {
        out.appendByte(tag);
        writeVarint(out, size);
        out.appendByte(kRawMarker);
        out.appendBytes(data, length);
        return;
    }
    uint8_t* p;
    size_t prefix;
    if (out.hasRoom(total > 1 + kVarintRoom ? total : 1 + kVarintRoom)) {
        p = out.tail();
        prefix = 1 + putVarint(p + 1, size);
        out.commit(total);
    } else {
        p = out.extend(total);
        prefix = 1 + putVarintExact(p + 1, size);
    }
    p[0] = tag;
    p[prefix] = kRawMarker;
    if (length != 0) std::memcpy(p + prefix + 1, data, length);
}

class ArrayNode final : public HandVolatileNode {
public:
    using HandVolatileNode::HandVolatileNode;
    int parse(ByteStream& in) override;
    void writeBytes(int tag, const uint8_t* data, int length) override;
};

class VoidNode final : public HandVolatileNode {
public:
    using HandVolatileNode::HandVolatileNode;
    int parse(ByteStream& in) override;
    void writeBytes(int tag, const uint8_t* data, int length) override;
};

}  // namespace orvel

#endif
