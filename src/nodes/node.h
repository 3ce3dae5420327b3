// The node interface that every record kind implements, and the two framework
// bases: HandNode (records without a size prefix) and HandVolatileNode (the
// size-prefixed framing: parse, child-by-child pull and flush).
#ifndef ORVEL_NODES_NODE_H
#define ORVEL_NODES_NODE_H

#include <cstdint>

#include "codec/byte_stream.h"
#include "codec/tags.h"

namespace orvel {

class Context;
class Trunk;

// Node states; the same numbers are the parser's events.
constexpr int32_t NONE = 0;
constexpr int32_t START_DOCUMENT = 1;
constexpr int32_t END_DOCUMENT = 2;
constexpr int32_t START_TAG = 3;
constexpr int32_t END_TAG = 4;
constexpr int32_t VALUE = 5;
constexpr int32_t ERROR = 6;
constexpr int32_t WRITING = 7;

// Value types.
constexpr int32_t VALUE_INT = 1;
constexpr int32_t VALUE_FLOAT = 3;
constexpr int32_t VALUE_BYTES = 5;
constexpr int32_t VALUE_NONE = 6;

constexpr int32_t ROOT_TAG = kTagRoot;

static_assert(NONE == Orvel::NONE && START_DOCUMENT == Orvel::START_DOCUMENT &&
                  END_DOCUMENT == Orvel::END_DOCUMENT && START_TAG == Orvel::START_TAG &&
                  END_TAG == Orvel::END_TAG && VALUE == Orvel::VALUE && ERROR == Orvel::ERROR,
              "node states are reported as the public events");
static_assert(VALUE_INT == Orvel::VALUE_INT && VALUE_FLOAT == Orvel::VALUE_FLOAT &&
                  VALUE_BYTES == Orvel::VALUE_BYTES && VALUE_NONE == Orvel::VALUE_NONE,
              "value types are reported as the public ones");
static_assert(ROOT_TAG == Orvel::ROOT_TAG, "the root tag is the public one");

// A node's value. The length of a byte run shares its place with the 32-bit
// integer, so the integer read of a byte run is its length.
union NodeValue {
    int32_t i;
    int64_t l;
    float f;
    struct {
        int32_t length;
        const uint8_t* data;
    } bytes;
};

class Node {
public:
    Node(int32_t tag, Context* context) : tag(tag), context(context) {}
    virtual ~Node() = default;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    virtual void reset();
    virtual bool isGlobal() const { return false; }
    // Reads the node's record from `in` (positioned after the tag byte) and
    // returns the bytes consumed; never moves in.pos.
    virtual int parse(ByteStream& in) = 0;
    // The node whose event comes next, or null at the top level.
    virtual Node* pullNext() { return leafStep(); }
    virtual Node* open(int tag);
    virtual Node* close(int tag);
    virtual void writeBytes(int tag, const uint8_t* data, int length);
    virtual void writeDouble(int tag, double value);
    virtual void writeFloat(int tag, float value);
    virtual void writeLong(int tag, int64_t value);
    virtual void writeInt(int tag, int32_t value);
    virtual void flush() {}
    // The plain container that a serializer may write in place, or null.
    virtual Trunk* inPlaceTrunk() { return nullptr; }

    int32_t tag;
    Node* parent = nullptr;
    Context* context;
    bool dynamic = false;
    // The output the node's writes append to. (Fixed name: keep it.)
    ByteArray* m_pBuf = nullptr;
    // The serializer whose sections or open records m_pBuf points into (null
    // when none), and the stamp of its latest open of this node. Embedded
    // nodes are shared by every serializer on the context: the latest open
    // takes the node over, and an earlier open whose stamp no longer matches
    // has lost it (see HandSerializer).
    const void* writer = nullptr;
    uint32_t writeStamp = 0;
    ByteStream payload;
    int32_t state = NONE;
    int32_t eventTag = 0;
    int32_t valueType = 0;
    NodeValue value{};
    int32_t tagLength = 1;

    // Reading bookkeeping: nesting depth below the top level and the number of
    // proxy records among the ancestors (both bounded, see codec/read_limits.h).
    uint32_t depth = 0;
    uint32_t proxyDepth = 0;
    // True while an embedded stroke node is an open ancestor of the record
    // being read, so that a record of its tag inside its own payload is refused.
    bool busy = false;
    // Idle bookkeeping of created nodes: whether the node is idle, and the
    // next older idle node of the same tag.
    bool idle = false;
    Node* idleNext = nullptr;
    // True for the embedded leaves (value nodes, the points node) whose next
    // node is always their parent's next (see Context::pullFrom).
    bool passesTurnUp = false;

protected:
    // Hands this node back to the context and passes the turn to the parent
    // (null at the top level). The parent's pullNext runs after this call
    // returns, in the caller's loop, so finished levels unwind without recursion.
    Node* leafStep();

    // The one way a read fails: prints the node's line (when it has one),
    // sets ERROR, leaves nothing of the payload to pull and returns 0, what
    // every failed parse returns. A parse returns the bytes it consumed.
    int fail();
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    int
    fail(const char* format, ...);
    // The same for a record read whole but refused for what it names (an
    // index or a pool range it lies outside of): the read stops at the
    // record itself, its tag byte, where a walk of the records places it.
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    int
    failRecord(const char* format, ...);
    // The one way a write is refused: prints the node's line and sets ERROR;
    // nothing is written.
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    void
    refuseWrite(const char* format, ...);
    // Leaves nothing of the payload to pull: an empty read view.
    virtual void useUp() { payload.pos = payload.size = 0; }

    void setBytes(const uint8_t* data, int32_t length) {
        valueType = VALUE_BYTES;
        value.bytes.length = length;
        value.bytes.data = data;
    }
};

class HandNode : public Node {
public:
    using Node::Node;
    void reset() override;
    // Refused with a line, writing nothing: an integer record in the node's
    // place would be read as the node's own record, and take the records
    // after it along. The nodes whose record is an integer write it.
    void writeInt(int tag, int32_t value) override;
    // Returns -1; no caller. (Fixed operation of the node interface: keep it.)
    virtual int reservedOp() { return -1; }
};

class HandVolatileNode : public HandNode {
public:
    using HandNode::HandNode;
    int parse(ByteStream& in) override { return framedParse(in); }
    Node* pullNext() override { return childStep(); }
    void flush() override;

    // The payload length: read from the size prefix, or written by flush.
    // (Fixed name: keep it.)
    uint32_t s_dwSize = 0;

    // Whether records are left to read in the payload. The read view bounds
    // the walk too: a serializer on the same context may have written
    // through this node (and set its size) since it was parsed.
    bool hasRecords() const { return !payload.atEnd() && static_cast<uint64_t>(tell(payload)) < s_dwSize; }
    // The next child of the payload, or the parent's next node when it is used up.
    Node* childStep() { return hasRecords() ? nextChild() : finish(); }
    // The next child of the payload, which has records left.
    Node* nextChild();

protected:
    // Reads the size prefix and narrows payload to exactly the payload; returns
    // the prefix length plus the payload length, or 0 with ERROR.
    int framedParse(ByteStream& in) {
        viewRemainder(payload, in);
        state = VALUE;
        eventTag = tag;
        uint32_t size = 0;
        bool complete = readVarint(payload, &size);
        uint32_t remaining = static_cast<uint32_t>(payload.remaining());
        if (!complete || size > remaining) return failFraming(size, remaining);
        s_dwSize = size;
        int prefix = payload.pos;
        narrowView(payload, static_cast<int32_t>(size));
        return prefix + static_cast<int32_t>(size);
    }
    // An empty payload of size 0: nothing is left to pull.
    void useUp() override {
        Node::useUp();
        s_dwSize = 0;
    }
    // Marks a payload that holds a value, not records, as read to its end.
    void consumePayload() { payload.pos = static_cast<int32_t>(s_dwSize); }
    // Hands the node back after its last event and returns the parent's next node.
    Node* finish();

private:
    // A size prefix cut off, or larger than what remains (`remaining` bytes).
    int failFraming(uint32_t size, uint32_t remaining);
    // The container cannot go on: its children would nest too deep, or a
    // child tag t has no node (or is a stroke node met inside its own
    // payload). Fails the node and returns it.
    static constexpr int kNestingTooDeep = -1;
    Node* refuseChild(int t);
};

}  // namespace orvel

#endif
