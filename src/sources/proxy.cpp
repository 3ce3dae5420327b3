#include "sources/proxy.h"

#include "codec/output.h"
#include "context/hand_context.h"

namespace orvel {

int ProxyLatency::parse(ByteStream& in) {
    viewRemainder(payload, in);
    eventTag = tag;
    uint32_t length = 0;
    if (!readVarint(payload, &offset) || !readVarint(payload, &length)) {
        state = ERROR;
        s_dwSize = 0;
        return 0;
    }
    s_dwSize = length;
    uint64_t end = static_cast<uint64_t>(offset) + length;
    // A record of length 0 has no tag byte to read.
    if (end > static_cast<uint64_t>(context->imagePool.size()) || length == 0) {
        printLine("ProxyLatency size:%d, offset:0x%x\n", static_cast<int>(length), offset);
        state = ERROR;
        s_dwSize = 0;
        return 0;
    }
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
        printLine("ProxyLatency loop error\n");
        state = ERROR;
        return this;
    }
    referenced_.data = context->imagePool.data() + offset;
    referenced_.size = static_cast<int32_t>(length);
    referenced_.pos = 0;
    uint8_t t = referenced_.data[referenced_.pos++];
    Node* node = context->lookup(context->mapTag(t), this);
    if (node == nullptr) {
        printLine("ProxyLatency next error\n");
        state = ERROR;
        return this;
    }
    node->depth = depth + 1;
    node->proxyDepth = proxyDepth + 1;
    int r = node->parse(referenced_);
    if (r == 0) {
        state = ERROR;
        printLine("ProxyLatency next error\n");
    }
    return node;
}

}  // namespace orvel
