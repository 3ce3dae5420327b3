// The document context: tag dispatch, the node factory and the recycling of
// created nodes, the global tables and counters, the document buffer, the
// side pools and the pools that decoded strokes are handed out from.
#ifndef ORVEL_CONTEXT_HAND_CONTEXT_H
#define ORVEL_CONTEXT_HAND_CONTEXT_H

#include <cstdint>
#include <memory>
#include <vector>

#include "Orvel.h"
#include "codec/byte_stream.h"
#include "codec/read_limits.h"
#include "codec/tags.h"
#include "context/shared_buffer.h"
#include "nodes/byte_run_nodes.h"
#include "nodes/node.h"
#include "nodes/rect_nodes.h"
#include "nodes/value_nodes.h"
#include "strokes/chained_pool.h"
#include "strokes/stroke_runs.h"
#include "strokes/track_outline.h"
#include "tables/counters.h"
#include "tables/draw_attrib.h"
#include "tables/offset_table.h"
#include "tables/transform.h"

namespace orvel {

class Context {
public:
    Context() = default;
    virtual ~Context() = default;
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    virtual void reset() { document.setSize(0); }
    // Returns v; no caller. (Fixed operation of the context interface, in
    // this order: keep it.)
    virtual int tagValue(int v) = 0;
    virtual int mapTag(int tag) = 0;
    virtual Node* lookup(int tag, Node* parent) = 0;
    virtual Node* fixedNode(int tag, Node* parent) {
        (void)tag, (void)parent;
        return nullptr;
    }
    // Hands a finished created node back for reuse; embedded nodes are ignored.
    virtual void release(Node* node);
    virtual Node* create(int tag, Node* parent) = 0;

    // A created node of the tag from the embedded ones, the idle ones or the
    // factory. For a write (`reading` false) an embedded node is neither
    // refused as busy nor linked to the parent: those links belong to the
    // walks of parsers, which a serializer must not redirect.
    Node* obtain(int tag, Node* parent, bool reading = true);

    int32_t refCount = 1;
    SharedBuffer<uint8_t> document;

protected:
    // Destroys every node the factory made, idle or still in use.
    void destroyCreated() { created_.clear(); }
    size_t createdCount() const { return created_.size(); }
    // Keeps a node the factory just made, so that it is freed with the context.
    Node* adopt(Node* node);

private:
    static constexpr int kTagSlots = 256;
    Node* idleHeads_[kTagSlots] = {};
    std::vector<std::unique_ptr<Node>> created_;
};

// A serializer's image and text staging while another serializer's are in
// the context (see HandSerializer::bindStaging).
struct StagingStash {
    ByteArray image;
    ByteArray text;
};

class HandContext final : public Context {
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
    // The embedded node serving the integer, float and byte-array tags (whose
    // tag it takes; every tag beyond one byte is a byte-array tag), or null
    // for the other tags.
    Node* rangeNode(uint32_t t, Node* parent) {
        if (t < static_cast<uint32_t>(kIntegerTags.first) || t == kTagProxy) return nullptr;
        Node* n;
        if (t <= static_cast<uint32_t>(kIntegerTags.last)) {
            n = parent != nullptr ? static_cast<Node*>(&longNode) : &longNodeGlobal;
        } else if (t <= static_cast<uint32_t>(kFloatTags.last)) {
            n = parent != nullptr ? static_cast<Node*>(&floatNode) : &floatNodeGlobal;
        } else {
            n = &arrayNode;
        }
        n->tag = static_cast<int32_t>(t);
        return n;
    }

    // lookup(mapTag(t), parent) for a child tag byte, with the value and
    // byte-array tags, the most frequent, answered inline.
    Node* lookupChild(uint8_t t, Node* parent) {
        Node* n = rangeNode(t, parent);
        if (n == nullptr) return lookup(mapTag(t), parent);
        if (n != parent) n->parent = parent;
        return n;
    }
    Node* fixedNode(int tag, Node* parent) override;
    Node* create(int tag, Node* parent) override;

    // Prepares the tables for a new document written through this context.
    void prepareForWrite();

    // The node whose turn comes after `node`: runs its pullNext and, when a
    // finished node passes the turn to its parent, the parents' in a loop.
    Node* pullFrom(Node* node) {
        Node* next = node->pullNext();
        while (next == &turnMarker_) {
            Node* up = pendingTurn_;
            pendingTurn_ = nullptr;
            next = up->pullNext();
        }
        return next;
    }
    // Passes the turn to `parent` (used by finished nodes; see pullFrom).
    Node* passTurn(Node* parent) {
        if (parent == nullptr) return nullptr;
        pendingTurn_ = parent;
        return &turnMarker_;
    }

    // Hands back the created nodes of an abandoned walk, from `node` up to
    // the top level.
    void abandon(Node* node);
    // The most parent links a chain can have without a cycle (every node of
    // the context once). Writing a tag inside a still open node of the same
    // tag re-parents that node under its own descendant, so walks up a chain
    // of open nodes stop after this many steps.
    size_t maxChainLength() const;

    // Stroke pools, sized at their first use after a reset from the counters
    // (bounded by what the bytes given can hold).
    float* allocFloats(int32_t k);
    uint8_t* allocVerbs(int32_t k);
    ::PathData* allocPathData();
    // Room the stroke pools hold, in values.
    size_t floatPoolCapacity() const { return floatPool_.capacity(); }
    size_t verbPoolCapacity() const { return verbPool_.capacity(); }
    size_t pathDataPoolCapacity() const { return pathDataPool_.capacity(); }

    // Bytes the records of a read can come from: the document and the image pool.
    int64_t readableBytes() const { return static_cast<int64_t>(document.size()) + imagePool.size(); }
    // Charges a proxy's hand-over of `length` bytes; false when the budget is spent.
    bool chargeProxyRead(uint32_t length);

    // Global tables and counters.
    OffsetTable offsetTable{kTagOffsetTable, this};
    DrawAttribTable drawAttribTable{kTagDrawAttribTable, this};
    TransformTable transformTable{kTagTransformTable, this};
    PathDataCount pathDataCount{kTagPathDataCount, this};
    PointCount pointCount{kTagPointCount, this};
    PressureCount pressureCount{kTagPressureCount, this};
    VerbsCount verbsCount{kTagVerbsCount, this};
    ByteArray imageStaging;
    // Embedded nodes.
    Points pointsNode{kTagPoints, this};
    Pressure pressureNode{kTagPressure, this};
    Verbs verbsNode{kTagVerbs, this};
    Track trackNode{kTagTrack, this};
    Outline outlineNode{kTagOutline, this};
    TransformIndex transformIndex{kTagTransformIndex, this, transformTable};
    DrawAttribIndex drawAttribIndex{kTagDrawAttribIndex, this, drawAttribTable};
    LongNode longNode{0, this};
    FloatNode floatNode{0, this};
    LongNodeGlobal longNodeGlobal{0, this};
    FloatNodeGlobal floatNodeGlobal{0, this};
    ArrayNode arrayNode{0, this};
    ByteArray textStaging;
    // The stash of the serializer whose staging the two buffers hold, if any.
    StagingStash* stagingOwner = nullptr;
    int32_t lastGlobalSize = 0;
    SVGRect rectNode{kTagRect, this};
    // Side pools exchanged with the host.
    SharedBuffer<uint8_t> imagePool;
    SharedBuffer<uint16_t> textPool;

private:
    Node* find(int tag, Node* parent, bool reading);

    // What a finished node returns to say that its parent's turn comes next.
    class TurnMarker final : public Node {
    public:
        using Node::Node;
        int parse(ByteStream&) override { return 0; }
    };

    TurnMarker turnMarker_{0, this};
    ChainedPool<::PathData> pathDataPool_;
    ChainedPool<float> floatPool_;
    ChainedPool<uint8_t> verbPool_;
    Node* pendingTurn_ = nullptr;
    int64_t proxyBytesRead_ = 0;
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

}  // namespace orvel

#endif
