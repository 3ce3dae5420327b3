// The proxy record (tag 127): stands in the document for a record kept in
// the image pool, read through a bounded chain of proxies.
#ifndef ORVEL_SOURCES_PROXY_H
#define ORVEL_SOURCES_PROXY_H

#include "nodes/node.h"

namespace orvel {

class ProxyLatency final : public HandVolatileNode {
public:
    using HandVolatileNode::HandVolatileNode;
    int parse(ByteStream& in) override;
    Node* pullNext() override;

    uint32_t offset = 0;

private:
    ByteStream referenced_;  // read view of the referenced record
};

}  // namespace orvel

#endif
