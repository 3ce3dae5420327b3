#include "nodes/node_context.h"

#include "codec/read_limits.h"

namespace orvel {

void Context::release(Node* node) {
    if (node == nullptr || !node->dynamic || node->idle) return;
    // Idle nodes are kept per tag, newest first, so that reuse never scans
    // nodes of other tags.
    Node*& head = idleHeads_[static_cast<uint32_t>(node->tag) % kTagSlots];
    node->idle = true;
    node->idleNext = head;
    head = node;
}

Node* Context::obtain(int tag, Node* parent, bool reading) {
    Node* n = fixedNode(tag, parent);
    if (n != nullptr && !reading) return n;
    // A stroke node that is an open ancestor cannot stand inside itself; its
    // parent link must stay as it is.
    if (n != nullptr && n->busy) return nullptr;
    if (n == nullptr) {
        Node*& head = idleHeads_[static_cast<uint32_t>(tag) % kTagSlots];
        // Created nodes carry tags below 256, so the list of a slot holds
        // exactly the nodes of that tag.
        if (head != nullptr) {
            n = head;
            head = n->idleNext;
            n->idle = false;
            n->idleNext = nullptr;
            n->reset();
        }
    }
    if (n == nullptr) {
        n = create(tag, nullptr);
        if (n == nullptr) return nullptr;
    }
    // A fixed node asked for under itself (the draw-attribute index serves
    // five tags) keeps its parent: it never becomes its own.
    if (parent != nullptr && n != parent) n->parent = parent;
    return n;
}

Node* Context::adopt(Node* node) {
    std::unique_ptr<Node> owned(node);
    created_.push_back(std::move(owned));
    node->dynamic = true;
    return node;
}

Node* Context::readOtherChild(uint8_t t, HandVolatileNode& parent, ByteStream& in) {
    Node* n = lookup(mapTag(t), &parent);
    if (n != nullptr) {
        placeChild(*n, parent);
        in.pos += n->parse(in);
    }
    return n;
}

bool Context::chargeProxyRead(uint32_t length) {
    proxyBytesRead_ += length;
    return proxyBytesRead_ <= kProxyReadFactor * (readableBytes() + 1);
}

}  // namespace orvel
