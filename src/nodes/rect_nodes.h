// Rectangles: four coordinates as 16-bit fixed point with 4 fraction bits.
#ifndef ORVEL_NODES_RECT_NODES_H
#define ORVEL_NODES_RECT_NODES_H

#include "nodes/node.h"

namespace orvel {

class Rect124 : public HandNode {
public:
    using HandNode::HandNode;
    int parse(ByteStream& in) override;
    void writeBytes(int tag, const uint8_t* data, int length) override;

    float rect[4] = {0, 0, 0, 0};
};

class SVGRect final : public Rect124 {
public:
    using Rect124::Rect124;
    bool isGlobal() const override { return true; }
};

}  // namespace orvel

#endif
