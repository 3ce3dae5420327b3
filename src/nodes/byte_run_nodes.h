// Byte-run records: the array record (size prefix, marker 0, data) and the
// void record (size prefix, data).
#ifndef ORVEL_NODES_BYTE_RUN_NODES_H
#define ORVEL_NODES_BYTE_RUN_NODES_H

#include "nodes/node.h"

namespace orvel {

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
