// Containers: the generic Trunk, the transparent TrunkShape and the
// TrunkCandidate that is written out of line into the image pool.
#ifndef ORVEL_NODES_TRUNK_H
#define ORVEL_NODES_TRUNK_H

#include "codec/prefix_gaps.h"
#include "codec/tags.h"
#include "nodes/node.h"

namespace orvel {

class Trunk;

// Draw attributes given to a serializer and not written yet (the
// draw-attribute index keeps them): a container writes them into its payload
// before it closes, so that they stay inside the record they were given in.
class PendingAttributes {
public:
    // Writes what `writer` left pending, where it belongs.
    virtual void flushPendingOf(const void* writer) = 0;
    // Stops placing the pending record before `trunk`, which is closing.
    virtual void forgetAnchor(const Trunk* trunk) = 0;

protected:
    ~PendingAttributes() = default;
};

class Trunk : public HandVolatileNode {
public:
    Trunk(int32_t tag, Context* context, Node* parentNode) : HandVolatileNode(tag, context) {
        parent = parentNode;
    }
    void reset() override { payload.buffer.clear(); }
    int parse(ByteStream& in) override;
    Node* pullNext() override;
    void flush() override;
    Trunk* inPlaceTrunk() override { return this; }

    // Writing in place: the record goes straight into m_pBuf, whose size
    // prefixes `gaps` keeps open (the tag and the gap are written now), and
    // so do its children (see childOutput). Without it (gaps null) the
    // payload is collected in payload.buffer and copied out at the flush.
    void writeInPlace(PrefixGaps* gaps) {
        gaps_ = gaps;
        if (gaps != nullptr) gap_ = gaps->open(*m_pBuf, static_cast<uint8_t>(tag));
    }
    bool inPlace() const { return gaps_ != nullptr; }
    // Where the records written inside this one go.
    ByteArray* childOutput() { return gaps_ != nullptr ? m_pBuf : &payload.buffer; }
    // Where this record starts in m_pBuf, when written in place.
    size_t recordStart() const { return gaps_->recordStart(gap_); }
    // Moves the bytes of m_pBuf from `end` on to the start of this record
    // (written in place): where they would stand had the record's payload
    // been collected apart and copied out at its end.
    void moveBeforeRecord(size_t end);

private:
    void flushInPlace();

    PrefixGaps* gaps_ = nullptr;
    size_t gap_ = 0;
};

class TrunkShape final : public Trunk {
public:
    TrunkShape(int32_t tag, Context* context) : Trunk(tag, context, nullptr) {}
    Trunk* inPlaceTrunk() override { return nullptr; }
    int parse(ByteStream& in) override;
    Node* pullNext() override { return childStep(); }
};

class TrunkCandidate final : public Trunk {
public:
    static constexpr int32_t kTag = kTagCandidate;
    explicit TrunkCandidate(Context* context) : Trunk(kTag, context, nullptr) {}
    Trunk* inPlaceTrunk() override { return nullptr; }
    void flush() override;
};

}  // namespace orvel

#endif
