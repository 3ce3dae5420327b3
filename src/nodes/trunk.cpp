#include "nodes/trunk.h"

#include <algorithm>

#include "nodes/node_context.h"

namespace orvel {

namespace {

// Once a container's record has been copied into its destination, its
// payload storage is kept for the next container of its tag only while it is
// small, or small beside what the destination holds. Otherwise every level
// of a deep nesting would stay idle with its own copy of everything inside
// it, and memory would grow with the square of the depth.
constexpr size_t kKeptPayloadCapacity = 4096;

void dropCopiedPayload(ByteArray& payload, const ByteArray& destination) {
    size_t capacity = payload.capacity();
    if (capacity <= kKeptPayloadCapacity || capacity <= destination.size() / 2) return;
    payload.release();
}

}  // namespace

int Trunk::parse(ByteStream& in) {
    int consumed = framedParse(in);
    if (consumed != 0) state = START_TAG;
    return consumed;
}

Node* Trunk::pullNext() {
    if (state != END_TAG && static_cast<uint64_t>(tell(payload)) >= s_dwSize) {
        state = END_TAG;
        eventTag = tag;
        return this;
    }
    return childStep();
}

void Trunk::flush() {
    if (gaps_ != nullptr) {
        flushInPlace();
        return;
    }
    context->pendingAttributes->flushPendingOf(writer);
    HandVolatileNode::flush();
    // A top-level container is one reused node per tag, so its storage is
    // bounded by the largest container and kept: a stream of similar
    // documents then writes without allocating.
    if (m_pBuf != nullptr && parent != nullptr) dropCopiedPayload(payload.buffer, *m_pBuf);
}

void Trunk::moveBeforeRecord(size_t end) {
    ByteArray& out = *m_pBuf;
    size_t start = recordStart();
    size_t added = out.size() - end;
    uint8_t* base = out.data();
    std::rotate(base + start, base + end, base + end + added);
    gaps_->shift(start, added);
}

void Trunk::flushInPlace() {
    ByteArray& out = *m_pBuf;
    PendingAttributes& pending = *context->pendingAttributes;
    pending.flushPendingOf(writer);
    pending.forgetAnchor(this);
    size_t size = gaps_->payloadSize(out, gap_);
    s_dwSize = static_cast<uint32_t>(size);
    if (size == 0) {
        gaps_->dropLast(out);  // an empty record is not written
    } else {
        gaps_->close(gap_, s_dwSize);
    }
    gaps_ = nullptr;
}

int TrunkShape::parse(ByteStream& in) {
    int consumed = framedParse(in);
    if (consumed != 0) state = NONE;
    return consumed;
}

void TrunkCandidate::flush() {
    // Draw attributes written inside the candidate belong in its own payload.
    context->pendingAttributes->flushPendingOf(writer);
    uint32_t size = static_cast<uint32_t>(payload.buffer.size());
    if (size == 0) return;
    ByteArray& staging = context->imageStaging;
    uint32_t offset = static_cast<uint32_t>(staging.size());
    staging.appendByte(static_cast<uint8_t>(kTag));
    writeVarint(staging, size);
    staging.appendRange(payload.buffer);
    s_dwSize = static_cast<uint32_t>(tagLength) + size + static_cast<uint32_t>(varintLength(size));
    m_pBuf->appendByte(kTagProxy);
    writeVarint(*m_pBuf, offset);
    writeVarint(*m_pBuf, s_dwSize);
    dropCopiedPayload(payload.buffer, staging);
}

}  // namespace orvel
