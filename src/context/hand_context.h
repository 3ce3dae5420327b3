// The document context of this library: the catalogue that dispatches every
// tag to its node, the global tables and counters, the stroke store, and the
// reference counting of contexts shared through handles. What every node sees
// of it (the dispatch, the walk, the buffers) is its base, nodes/node_context.h.
#ifndef ORVEL_CONTEXT_HAND_CONTEXT_H
#define ORVEL_CONTEXT_HAND_CONTEXT_H

#include <cstddef>
#include <cstdint>

#include "Orvel.h"
#include "codec/byte_array.h"
#include "codec/tags.h"
#include "nodes/node.h"
#include "nodes/node_context.h"
#include "nodes/rect_nodes.h"
#include "strokes/stroke_store.h"
#include "tables/global_tables.h"

namespace orvel {

// A serializer's image and text staging while another serializer's are in
// the context (see HandSerializer::bindStaging).
struct StagingStash {
    ByteArray image;
    ByteArray text;
};

class HandContext final : public Context, public GlobalTables, public StrokeStore {
public:
    HandContext();
    ~HandContext() override;

    void reset() override;
    int tagValue(int v) override { return v; }
    int mapTag(int tag) override { return tag; }
    Node* lookup(int tag, Node* parent) override { return find(tag, parent, true); }
    // The node a serializer opens for a tag inside `parent`: lookup's node,
    // but the parent link is set on created nodes only (see obtain).
    Node* writeNode(int tag, Node* parent) { return find(tag, parent, false); }
    // Calls f on every embedded node a serializer can point at its buffers.
    template <typename F>
    void forEachEmbedded(F f) {
        Node* nodes[] = {&offsetTable,   &drawAttribTable, &transformTable,  &pathDataCount,   &pointCount,
                         &pressureCount, &verbsCount,      &pointsNode,      &pressureNode,    &verbsNode,
                         &trackNode,     &outlineNode,     &transformIndex,  &drawAttribIndex, &longNode,
                         &floatNode,     &longNodeGlobal,  &floatNodeGlobal, &arrayNode,       &rectNode};
        for (Node* n : nodes) f(*n);
    }
    // A fresh stamp for a serializer's open of a node (see Node::writeStamp).
    uint32_t nextWriteStamp() { return ++writeStamps_; }
    Node* fixedNode(int tag, Node* parent) override;
    Node* create(int tag, Node* parent) override;

    // Prepares the tables for a new document written through this context.
    void prepareForWrite();

    // Hands back the created nodes of an abandoned walk, from `node` up to
    // the top level.
    void abandon(Node* node);
    // The most parent links a chain can have without a cycle (every node of
    // the context once). Writing a tag inside a still open node of the same
    // tag re-parents that node under its own descendant, so walks up a chain
    // of open nodes stop after this many steps.
    size_t maxChainLength() const;

    SVGRect rectNode{kTagRect, this};
    // The stash of the serializer whose staging the two buffers hold, if any.
    StagingStash* stagingOwner = nullptr;
    int32_t lastGlobalSize = 0;

private:
    Node* find(int tag, Node* parent, bool reading);

    uint32_t writeStamps_ = 0;
};

// The context a handle names, and the handle of a context.
inline HandContext* contextFromHandle(long handle) { return reinterpret_cast<HandContext*>(handle); }
inline long handleOf(HandContext* context) { return reinterpret_cast<long>(context); }

// Takes a reference on the context a handle names, or makes a new one for 0.
// Every parser and serializer holds one reference on its context.
HandContext* acquireContext(long handle);
// Gives up a reference; the context is destroyed with its last holder.
void releaseContext(HandContext* context);

// One reference on a context, given up when it goes: a parser or serializer
// holds its context through one, so that the reference is given up too when
// its constructor fails after taking it.
class ContextRef {
public:
    explicit ContextRef(long handle) : context_(acquireContext(handle)) {}
    ~ContextRef() { releaseContext(context_); }
    ContextRef(const ContextRef&) = delete;
    ContextRef& operator=(const ContextRef&) = delete;

    HandContext* get() const { return context_; }
    HandContext* operator->() const { return context_; }
    HandContext& operator*() const { return *context_; }

private:
    HandContext* context_;
};

}  // namespace orvel

#endif
