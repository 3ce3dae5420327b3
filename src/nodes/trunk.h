// Containers: the generic Trunk, the transparent TrunkShape and the
// TrunkCandidate that is written out of line into the image pool.
#ifndef ORVEL_NODES_TRUNK_H
#define ORVEL_NODES_TRUNK_H

#include "codec/tags.h"
#include "nodes/node.h"

namespace orvel {

class Trunk : public HandVolatileNode {
public:
    Trunk(int32_t tag, HandContext* context, Node* parentNode) : HandVolatileNode(tag, context) {
        parent = parentNode;
    }
    void reset() override { payload.buffer.clear(); }
    int parse(ByteStream& in) override;
    Node* pullNext() override;
    void flush() override;
};

class TrunkShape final : public Trunk {
public:
    TrunkShape(int32_t tag, HandContext* context) : Trunk(tag, context, nullptr) {}
    int parse(ByteStream& in) override;
    Node* pullNext() override { return childStep(); }
};

class TrunkCandidate final : public Trunk {
public:
    static constexpr int32_t kTag = kTagCandidate;
    explicit TrunkCandidate(HandContext* context) : Trunk(kTag, context, nullptr) {}
    void flush() override;
};

}  // namespace orvel

#endif
