// The transform table (tag 4) and the index record (tag 49).
#ifndef ORVEL_TABLES_TRANSFORM_H
#define ORVEL_TABLES_TRANSFORM_H

#include "nodes/node.h"
#include "tables/entry_index.h"
#include "tables/table_node.h"

namespace orvel {

struct TransformEntry {
    float m[6];
};
static_assert(sizeof(TransformEntry) == 24, "entries are stored as they lie in memory");

// Components match when they differ by less than the smallest normal float
// (so +0 and -0 match, and so do values that differ only below it); a
// component that is not a number, or infinite, matches nothing. Components
// of magnitude 2^-100 and above match only their own value, so the hash
// takes their bits and treats every smaller component (zeros and subnormals
// included) as one value.
struct TransformMatching {
    static bool indexable(const TransformEntry& e);
    static bool matches(const TransformEntry& stored, const TransformEntry& wanted);
    static uint64_t hash(const TransformEntry& e);
};

class TransformTable final : public TableNode<TransformEntry> {
public:
    using TableNode::TableNode;

    // Index of the first live entry whose components all match e, or -1.
    int32_t findTransform(const TransformEntry& e) { return index_.find(table, e); }
    // Stores e in a free slot (or a new one) and returns its index; the slot
    // flag is the caller's to set.
    int32_t addTransform(const TransformEntry& e);
    // The first matching live entry, or else a new one holding e; either is
    // marked used, and its index returned.
    int32_t findOrAddTransform(const TransformEntry& e) { return index_.findOrAdd(table, e); }

private:
    EntryIndex<TransformEntry, TransformMatching> index_;
};

class TransformIndex final : public TableIndexNode {
public:
    // An index into `table`, the context's transform table.
    TransformIndex(int32_t tag, Context* context, TransformTable& table)
        : TableIndexNode(tag, context), table_(table) {}
    int parse(ByteStream& in) override;
    void writeBytes(int tag, const uint8_t* data, int length) override;

    float matrix[9] = {0, 0, 0, 0, 0, 0, 0.0f, 0.0f, 1.0f};

private:
    TransformTable& table_;
};

}  // namespace orvel

#endif
