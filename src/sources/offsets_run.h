// The offsets run (tag 66): a run of 32-bit offsets carried as a byte value
// (size prefix, count, marker 0, the offsets).
#ifndef ORVEL_SOURCES_OFFSETS_RUN_H
#define ORVEL_SOURCES_OFFSETS_RUN_H

#include "nodes/node.h"

namespace orvel {

class Offsets final : public HandVolatileNode {
public:
    using HandVolatileNode::HandVolatileNode;
    int parse(ByteStream& in) override;
    void writeBytes(int tag, const uint8_t* data, int length) override;
};

}  // namespace orvel

#endif
