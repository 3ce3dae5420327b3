#include "serializer/hand_serializer.h"

#include <algorithm>
#include <cstring>

#include "boundary/output.h"
#include "parser/hand_pull_parser.h"

namespace orvel {

HandSerializer::HandSerializer(long handle) : context_(acquireContext(handle)) {}

HandSerializer::~HandSerializer() {
    abandonOpenTags();
    releaseContext(context_);
}

bool HandSerializer::pointsIntoSections(const ByteArray* buffer) const {
    return buffer == &global_.buffer || buffer == &local_.buffer || buffer == &header_.buffer;
}

void HandSerializer::abandonOpenTags() {
    // Pending draw attributes whose record would go into these sections or
    // into an abandoned container (which the next container of its tag reuses).
    DrawAttribIndex& index = context_->drawAttribIndex;
    bool pendingAbandoned = pointsIntoSections(index.m_pBuf);
    size_t steps = context_->maxChainLength();
    for (Node* n = current_; n != nullptr && steps-- != 0; n = n->parent) {
        if (index.m_pBuf == &n->payload.buffer) pendingAbandoned = true;
    }
    if (current_ != nullptr) context_->abandon(current_);
    current_ = nullptr;
    if (pendingAbandoned) {
        index.reset();
        index.m_pBuf = nullptr;
    }
}

void HandSerializer::startDocument() {
    abandonOpenTags();
    local_.buffer.clear();
    global_.buffer.clear();
    header_.buffer.clear();
    ended_ = false;
    context_->prepareForWrite();
    int32_t c = context_->document.capacity();
    if (c > 0) {
        int32_t g = context_->lastGlobalSize < c ? context_->lastGlobalSize : c;
        printLine("global : 0x%x, local : 0x%x", static_cast<unsigned>(g), static_cast<unsigned>(c - g));
        global_.buffer.reserve(static_cast<size_t>(g));
        local_.buffer.reserve(static_cast<size_t>(c - g));
    }
}

void HandSerializer::startTag(int tag) { openTag(tag); }

Node* HandSerializer::openTag(int tag) {
    if (tag == ROOT_TAG) return nullptr;
    Node* p = current_;
    Node* n = context_->lookup(context_->mapTag(tag), p);
    if (n == nullptr) return nullptr;
    if (p == nullptr) {
        n->m_pBuf = n->isGlobal() ? &global_.buffer : &local_.buffer;
    } else if (n != p) {
        n->m_pBuf = &p->payload.buffer;
    }
    // An embedded node serves every occurrence of its tags and is never reset:
    // records written inside its previous occurrence must not come back.
    if (n != p) n->payload.buffer.clear();
    current_ = n->open(tag);
    return current_;
}

void HandSerializer::endTag(int tag) {
    if (current_ == nullptr) return;
    if (context_->mapTag(tag) == current_->tag) current_->flush();
    current_ = current_->close(tag);
}

Node* HandSerializer::openForWrite(int tag) {
    // The root tag is never opened: its value goes to the open node. A tag
    // without a node opens nothing, and its value must not reach the open
    // container, whose record would then hold a record nobody can read.
    if (tag == ROOT_TAG) return current_;
    return openTag(tag);
}

Node* HandSerializer::openRangeValue(int tag) {
    Node* p = current_;
    Node* n = context_->rangeNode(static_cast<uint32_t>(tag), p);
    if (n == nullptr || n == p) return nullptr;
    // What the open, write, flush and close of the tag would leave behind;
    // the write itself follows, and the open node stays current.
    n->parent = p;
    n->m_pBuf = p != nullptr ? &p->payload.buffer : n->isGlobal() ? &global_.buffer : &local_.buffer;
    n->payload.buffer.clear();
    n->state = WRITING;
    return n;
}

void HandSerializer::writeBytes(int tag, const void* data, int length) {
    if (Node* n = openRangeValue(tag)) {
        if (data != nullptr || length <= 0) n->writeBytes(tag, static_cast<const uint8_t*>(data), length);
        if (n == &context_->arrayNode) context_->arrayNode.s_dwSize = 0;  // the flush of an empty payload
        return;
    }
    Node* n = openForWrite(tag);
    if (n != nullptr && (data != nullptr || length <= 0))
        n->writeBytes(tag, static_cast<const uint8_t*>(data), length);
    endTag(tag);
}

void HandSerializer::writeDouble(int tag, double value) {
    Node* n = openForWrite(tag);
    if (n != nullptr) n->writeDouble(tag, value);
    endTag(tag);
}

void HandSerializer::writeFloat(int tag, float value) {
    if (Node* n = openRangeValue(tag)) {
        n->writeFloat(tag, value);
        return;
    }
    Node* n = openForWrite(tag);
    if (n != nullptr) n->writeFloat(tag, value);
    endTag(tag);
}

void HandSerializer::writeLong(int tag, long long value) {
    Node* n = openForWrite(tag);
    if (n != nullptr) n->writeLong(tag, value);
    endTag(tag);
}

void HandSerializer::writeInt(int tag, int value) {
    if (Node* n = openRangeValue(tag)) {
        n->writeInt(tag, value);
        return;
    }
    Node* n = openForWrite(tag);
    if (n != nullptr) n->writeInt(tag, value);
    endTag(tag);
}

void HandSerializer::endDocument() {
    HandContext& c = *context_;
    if (!ended_) {
        ByteArray& g = global_.buffer;
        Node* tables[] = {&c.drawAttribTable, &c.transformTable, &c.pathDataCount, &c.pointCount,
                          &c.pressureCount,   &c.verbsCount,     &c.offsetTable};
        for (Node* table : tables) {
            table->m_pBuf = &g;
            table->flush();  // each writes nothing when it is empty
        }
        header_.buffer.clear();
        writeVarint(header_.buffer, 0);
        writeVarint(header_.buffer, static_cast<uint32_t>(g.size() + local_.buffer.size()));
        ended_ = true;
        endedSizes_ = {g.size(), local_.buffer.size(), c.imageStaging.size(), c.textStaging.size()};
    }
    // Records written after the first endDocument are not part of the
    // document whose header was built then.
    size_t h = header_.buffer.size();
    size_t gs = endedSizes_.global;
    size_t ls = endedSizes_.local;
    uint8_t* out = c.document.ownStorage(static_cast<int32_t>(h + gs + ls));
    std::memcpy(out, header_.buffer.data(), h);
    if (gs != 0) std::memcpy(out + h, global_.buffer.data(), gs);
    if (ls != 0) std::memcpy(out + h + gs, local_.buffer.data(), ls);
    c.lastGlobalSize = static_cast<int32_t>(h + gs);

    size_t n = std::min(c.imageStaging.size(), endedSizes_.image);
    if (n != 0) {
        std::memcpy(c.imagePool.ownStorage(static_cast<int32_t>(n)), c.imageStaging.data(), n);
    } else {
        c.imagePool.setSize(0);
    }
    size_t textBytes = std::min(c.textStaging.size(), endedSizes_.text);
    size_t units = textBytes / 2;
    if (textBytes != 0) {
        // Whole units only: an odd last byte is dropped.
        uint16_t* pool = c.textPool.ownStorage(static_cast<int32_t>(units));
        if (units != 0) std::memcpy(pool, c.textStaging.data(), units * 2);
    } else {
        c.textPool.setSize(0);
    }
}

}  // namespace orvel
