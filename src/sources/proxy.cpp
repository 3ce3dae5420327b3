#include "sources/proxy.h"

#include "codec/read_limits.h"
#include "nodes/node_context.h"

namespace orvel {

int ProxyLatency::parse(ByteStream& in) {
    viewRemainder(payload, in);
    eventTag = tag;
    uint32_t length = 0;
    if (!readVarint(payload, &offset) || !readVarint(payload, &length)) return fail();
    s_dwSize = length;
    uint64_t end = static_cast<uint64_t>(offset) + length;
    // A record of length 0 has no tag byte to read.
    if (end > static_cast<uint64_t>(context->imagePool.size()) || length == 0)
        return failRecord("ProxyLatency size:%d, offset:0x%x\n", static_cast<int>(length), offset);
    state = NONE;
    return payload.pos;
}

Node* ProxyLatency::pullNext() {
    if (state != NONE) return childStep();
    uint32_t length = s_dwSize;
    state = START_TAG;  // never reported: marks the record as handed over
    s_dwSize = static_cast<uint32_t>(payload.pos);
    if (proxyDepth + 1 > kMaxProxyChain || !context->chargeProxyRead(length)) {
        // Proxies that lead back into each other, or that read the same
        // records over and over.
        fail("ProxyLatency loop error\n");
        return this;
    }
    referenced_.data = context->imagePool.data() + offset;
    referenced_.size = static_cast<int32_t>(length);
    referenced_.pos = 0;
    uint8_t t = referenced_.data[referenced_.pos++];
    Node* node = context->lookup(context->mapTag(t), this);
    if (node == nullptr) {
        fail("ProxyLatency next error\n");
        return this;
    }
    node->depth = depth + 1;
    node->proxyDepth = proxyDepth + 1;
    if (node->parse(referenced_) == 0) fail("ProxyLatency next error\n");
    return node;
}

}  // namespace orvel
