// The context as every node sees it: tag dispatch (its operations in their
// fixed order), the recycling of created nodes, the value nodes answered
// inline, the turn passing between a finished node and its parent, and the
// buffers a document is read from and written to. HandContext (context/)
// implements the dispatch; the folders above hand their nodes the parts they
// need (tables, stroke nodes) by reference.
#ifndef ORVEL_NODES_NODE_CONTEXT_H
#define ORVEL_NODES_NODE_CONTEXT_H

#include <cstdint>
#include <memory>
#include <vector>

#include "codec/byte_array.h"
#include "codec/shared_buffer.h"
#include "codec/tags.h"
#include "nodes/byte_run_nodes.h"
#include "nodes/node.h"
#include "nodes/value_nodes.h"

namespace orvel {

class PendingAttributes;

class Context {
public:
    Context() {
        // After their event the value nodes' turn passes to their container.
        for (Node* leaf :
             {static_cast<Node*>(&longNode), static_cast<Node*>(&floatNode), static_cast<Node*>(&arrayNode)})
            leaf->passesTurnUp = true;
    }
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

    // The embedded node serving the integer, float and byte-array tags (whose
    // tag it takes; every tag beyond one byte is a byte-array tag), or null
    // for the other tags.
    Node* rangeNode(uint32_t t, Node* parent) {
        Node* n;
        switch (valueRange(t)) {
            case ValueRange::kInteger:
                n = parent != nullptr ? static_cast<Node*>(&longNode) : &longNodeGlobal;
                break;
            case ValueRange::kFloat:
                n = parent != nullptr ? static_cast<Node*>(&floatNode) : &floatNodeGlobal;
                break;
            case ValueRange::kByteArray:
                n = &arrayNode;
                break;
            default:
                return nullptr;
        }
        n->tag = static_cast<int32_t>(t);
        return n;
    }
    // The record of child tag byte t inside `parent`, read from `in` (after
    // the tag byte; in.pos moves past the record) by the node that
    // lookup(mapTag(t), parent) names. The value and byte-array records, the
    // most frequent, are read by their nodes' own parse called directly, and
    // the points record of a stroke by strokePoints without a lookup (none of
    // these nodes is ever busy as its own ancestor). Null, with nothing read,
    // for a tag without a node.
    Node* readChild(uint8_t t, HandVolatileNode& parent, ByteStream& in) {
        switch (valueRange(t)) {
            case ValueRange::kInteger:
                return readInto(longNode, t, parent, in);
            case ValueRange::kFloat:
                return readInto(floatNode, t, parent, in);
            case ValueRange::kByteArray:
                return readInto(arrayNode, t, parent, in);
            default:
                break;
        }
        if (t == kTagPoints && strokePoints != nullptr) {
            linkChild(*strokePoints, t, parent);
            in.pos += strokePoints->parse(in);
            return strokePoints;
        }
        return readOtherChild(t, parent, in);
    }

    // The node whose turn comes after `node`: runs its pullNext and, when a
    // finished node passes the turn to its parent, the parents' in a loop.
    // A leaf whose turn always passes to its parent hands it over here, and
    // the parent, while records are left in its payload, reads the next one
    // at once (its pullNext would come to the same): a run of value records
    // is read straight from the container's payload. The parent of a node
    // on a read walk is the container or proxy that read it, both
    // HandVolatileNodes.
    Node* pullFrom(Node* node) {
        Node* up = node->parent;
        Node* next;
        if (node->passesTurnUp && up != nullptr && static_cast<HandVolatileNode*>(up)->hasRecords()) {
            next = static_cast<HandVolatileNode*>(up)->nextChild();
        } else {
            next = node->pullNext();
        }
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

    // Where the walk's first failed read stopped (Node::fail), or null.
    void noteReadStop(const uint8_t* at) {
        if (readStop_ == nullptr) readStop_ = at;
    }
    const uint8_t* readStop() const { return readStop_; }

    // Bytes the records of a read can come from: the document and the image pool.
    int64_t readableBytes() const { return static_cast<int64_t>(document.size()) + imagePool.size(); }
    // What the stroke pools may be sized for at once, in document bytes: the
    // readable bytes, unless a reader that hands each value out only until
    // its next event sets a bound of its own (presizeLimit >= 0).
    int64_t presizeBytes() const { return presizeLimit >= 0 ? presizeLimit : readableBytes(); }
    // Charges a proxy's hand-over of `length` bytes; false when the budget is spent.
    bool chargeProxyRead(uint32_t length);

    int32_t refCount = 1;
    int64_t presizeLimit = -1;
    SharedBuffer<uint8_t> document;
    // Side pools exchanged with the host.
    SharedBuffer<uint8_t> imagePool;
    SharedBuffer<uint16_t> textPool;
    // What the serializer whose call is running stages for the side pools.
    ByteArray imageStaging;
    ByteArray textStaging;
    // Where containers flush the draw attributes pending for their records.
    PendingAttributes* pendingAttributes = nullptr;
    // The node that lookup names for the points record of a stroke (tag 50),
    // when the context embeds one.
    Node* strokePoints = nullptr;

    // Embedded value nodes (see rangeNode).
    LongNode longNode{0, this};
    FloatNode floatNode{0, this};
    LongNodeGlobal longNodeGlobal{0, this};
    FloatNodeGlobal floatNodeGlobal{0, this};
    ArrayNode arrayNode{0, this};

protected:
    // Destroys every node the factory made, idle or still in use.
    void destroyCreated() { created_.clear(); }
    size_t createdCount() const { return created_.size(); }
    // Keeps a node the factory just made, so that it is freed with the context.
    Node* adopt(Node* node);
    // Forgets a walk's pending turn and the proxy read budget spent.
    void resetWalk() {
        pendingTurn_ = nullptr;
        proxyBytesRead_ = 0;
        readStop_ = nullptr;
    }

private:
    // readChild for the other tags: lookup and the node's parse.
    Node* readOtherChild(uint8_t t, HandVolatileNode& parent, ByteStream& in);
    // The depths the child step gives a node read inside `parent`.
    static void placeChild(Node& n, const HandVolatileNode& parent) {
        n.depth = parent.depth + 1;
        n.proxyDepth = parent.proxyDepth;
    }
    // What lookup and the child step set on a node read inside `parent`.
    static void linkChild(Node& n, uint8_t t, HandVolatileNode& parent) {
        n.tag = t;
        n.parent = &parent;
        placeChild(n, parent);
    }
    // readChild for a node of known class: its parse without a virtual call.
    template <typename N>
    N* readInto(N& n, uint8_t t, HandVolatileNode& parent, ByteStream& in) {
        linkChild(n, t, parent);
        in.pos += n.N::parse(in);
        return &n;
    }

    // What a finished node returns to say that its parent's turn comes next.
    class TurnMarker final : public Node {
    public:
        using Node::Node;
        int parse(ByteStream&) override { return 0; }
    };

    static constexpr int kTagSlots = 256;
    Node* idleHeads_[kTagSlots] = {};
    std::vector<std::unique_ptr<Node>> created_;
    TurnMarker turnMarker_{0, this};
    Node* pendingTurn_ = nullptr;
    int64_t proxyBytesRead_ = 0;
    const uint8_t* readStop_ = nullptr;
};

}  // namespace orvel

#endif
