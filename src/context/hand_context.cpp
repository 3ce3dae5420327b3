#include "context/hand_context.h"

#include <algorithm>

#include "codec/output.h"

namespace orvel {

namespace {

// The least number of document bytes that one value of each pool costs, so
// that counters read from a document cannot ask for more than it can hold.
constexpr int64_t kBytesPerFloat = 1;  // a pressure value; a point costs 4 for 2 floats
constexpr int64_t kBytesPerVerb = 1;
constexpr int64_t kBytesPerStroke = 8;  // points record plus the joined record
// At least the number of nodes a context embeds (its members and the turn marker).
constexpr size_t kEmbeddedNodes = 32;

size_t boundedCount(uint64_t asked, int64_t bytes, int64_t bytesPerValue) {
    uint64_t limit = static_cast<uint64_t>(bytes / bytesPerValue);
    return static_cast<size_t>(std::min(asked, limit));
}

}  // namespace

HandContext::HandContext() { reset(); }

HandContext::~HandContext() { destroyCreated(); }

void HandContext::reset() {
    printLine("handContext reset\n");
    pathDataPool_.rewind();
    floatPool_.rewind();
    verbPool_.rewind();
    document.setSize(0);
    drawAttribTable.table.clear();
    transformTable.table.clear();
    offsetTable.table.clear();
    pathDataCount.count = 0;
    pointCount.count = 0;
    pressureCount.count = 0;
    verbsCount.count = 0;
    lastGlobalSize = 0;
    trackNode.busy = false;
    outlineNode.busy = false;
    pendingTurn_ = nullptr;
    proxyBytesRead_ = 0;
}

void HandContext::prepareForWrite() {
    // A read that stopped inside a stroke record holds its node no longer:
    // the serializer writes strokes through these nodes.
    trackNode.busy = false;
    outlineNode.busy = false;
    drawAttribTable.table.markKept();
    transformTable.table.markKept();
    imageStaging.clear();
    textStaging.clear();
}

size_t HandContext::maxChainLength() const { return createdCount() + kEmbeddedNodes; }

void HandContext::abandon(Node* node) {
    // Bounded, since a chain may have a cycle (maxChainLength).
    for (size_t steps = maxChainLength(); node != nullptr && steps != 0; --steps) {
        Node* up = node->parent;
        node->busy = false;
        release(node);
        node = up;
    }
}

float* HandContext::allocFloats(int32_t k) {
    uint64_t asked = 2ull * pointCount.count + pressureCount.count;
    return floatPool_.take(static_cast<size_t>(k), boundedCount(asked, readableBytes(), kBytesPerFloat));
}

uint8_t* HandContext::allocVerbs(int32_t k) {
    return verbPool_.take(static_cast<size_t>(k),
                          boundedCount(verbsCount.count, readableBytes(), kBytesPerVerb));
}

::PathData* HandContext::allocPathData() {
    return pathDataPool_.take(1, boundedCount(pathDataCount.count, readableBytes(), kBytesPerStroke));
}

HandContext* acquireContext(long handle) {
    if (handle == 0) return new HandContext();
    HandContext* context = contextFromHandle(handle);
    context->refCount += 1;
    return context;
}

void releaseContext(HandContext* context) {
    context->refCount -= 1;
    if (context->refCount <= 0) delete context;
}

bool HandContext::chargeProxyRead(uint32_t length) {
    proxyBytesRead_ += length;
    return proxyBytesRead_ <= kProxyReadFactor * (readableBytes() + 1);
}

}  // namespace orvel
