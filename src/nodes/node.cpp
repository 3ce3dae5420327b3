#include "nodes/node.h"

#include <cstdarg>

#include "codec/output.h"
#include "codec/read_limits.h"
#include "nodes/node_context.h"

namespace orvel {

void Node::reset() {
    payload.buffer.clear();
    state = NONE;
}

Node* Node::open(int) {
    state = WRITING;
    return this;
}

Node* Node::close(int closingTag) {
    if (context->mapTag(closingTag) != tag) return this;
    Node* up = parent;
    context->release(this);
    return up;
}

void Node::writeBytes(int, const uint8_t*, int) {}
void Node::writeDouble(int, double) {}
void Node::writeFloat(int, float) {}
void Node::writeLong(int, int64_t) {}
void Node::writeInt(int, int32_t) {}

Node* Node::leafStep() {
    Node* up = parent;
    if (dynamic) context->release(this);
    // A leaf asks its parent directly: the parent is a container or a proxy,
    // which answers with a child or itself, or passes its own turn on through
    // the context when it is finished, so the calls never nest deeper.
    return up != nullptr ? up->pullNext() : nullptr;
}

int Node::fail() {
    state = ERROR;
    context->noteReadStop(payload.data + payload.pos);
    useUp();
    return 0;
}

int Node::fail(const char* format, ...) {
    va_list args;
    va_start(args, format);
    emitLineArgs(format, args);
    va_end(args);
    return fail();
}

int Node::failRecord(const char* format, ...) {
    va_list args;
    va_start(args, format);
    emitLineArgs(format, args);
    va_end(args);
    context->noteReadStop(payload.data - tagLength);
    return fail();
}

void Node::refuseWrite(const char* format, ...) {
    va_list args;
    va_start(args, format);
    emitLineArgs(format, args);
    va_end(args);
    state = ERROR;
}

void HandNode::reset() {
    Node::reset();
    tagLength = 1;
}

void HandNode::writeInt(int, int32_t) {
    refuseWrite("TAG:0x%x, integer refused: the tag's record is no integer\n", static_cast<unsigned>(tag));
}

int HandVolatileNode::failFraming(uint32_t size, uint32_t remaining) {
    // A cut-off prefix is reported like a prefix larger than what remains.
    return fail("TAG:0x%x, s_dwSize:0x%x, total:0x%x\n", static_cast<unsigned>(tag), size, remaining);
}

Node* HandVolatileNode::nextChild() {
    if (depth + 1 > kMaxNesting) return refuseChild(kNestingTooDeep);
    uint8_t t = payload.data[payload.pos++];
    Node* child = context->readChild(t, *this, payload);
    return child != nullptr ? child : refuseChild(t);
}

Node* HandVolatileNode::refuseChild(int t) {
    if (t == kNestingTooDeep) {
        fail("TAG:0x%x, nesting too deep\n", static_cast<unsigned>(tag));
    } else {
        --payload.pos;  // the read stops at the child's tag byte
        fail("TAG:0x%x, child tag=%d without node\n", static_cast<unsigned>(tag), t);
    }
    return this;
}

Node* HandVolatileNode::finish() {
    busy = false;
    Node* up = parent;
    context->release(this);
    return context->passTurn(up);
}

void HandVolatileNode::flush() {
    if (m_pBuf == nullptr) {
        refuseWrite("TAG:0x%x, m_pBuf=NULL\n", static_cast<unsigned>(tag));
        return;
    }
    s_dwSize = static_cast<uint32_t>(payload.buffer.size());
    if (s_dwSize == 0) return;
    m_pBuf->appendByte(static_cast<uint8_t>(tag));
    writeVarint(*m_pBuf, s_dwSize);
    m_pBuf->appendRange(payload.buffer);
}

}  // namespace orvel
