#include "context/hand_context.h"

#include <algorithm>

#include "codec/output.h"

namespace orvel {

namespace {

// At least the number of nodes a context embeds (its members and the turn marker).
constexpr size_t kEmbeddedNodes = 32;

}  // namespace

HandContext::HandContext() : GlobalTables(this), StrokeStore(this, *this) {
    pendingAttributes = &drawAttribIndex;
    strokePoints = &pointsNode;
    reset();
}

HandContext::~HandContext() { destroyCreated(); }

void HandContext::reset() {
    printLine("handContext reset\n");
    rewindPools();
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
    resetWalk();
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

}  // namespace orvel
