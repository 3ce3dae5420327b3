// The transform table (tag 4) and the index record (tag 49).
#ifndef ORVEL_TABLES_TRANSFORM_H
#define ORVEL_TABLES_TRANSFORM_H

#include "nodes/node.h"
#include "tables/table_node.h"

namespace orvel {

struct TransformEntry {
    float m[6];
};
static_assert(sizeof(TransformEntry) == 24, "entries are stored as they lie in memory");

class TransformTable final : public TableNode<TransformEntry> {
public:
    using TableNode::TableNode;

    // Index of the first live entry whose components all match e, or -1.
    int32_t findTransform(const TransformEntry& e) const;
};

class TransformIndex final : public TableIndexNode {
public:
    // An index into `table`, the context's transform table.
    TransformIndex(int32_t tag, HandContext* context, SlotTable<TransformEntry>& table)
        : TableIndexNode(tag, context), table_(table) {}
    int parse(ByteStream& in) override;
    void writeBytes(int tag, const uint8_t* data, int length) override;

    float matrix[9] = {0, 0, 0, 0, 0, 0, 0.0f, 0.0f, 1.0f};

private:
    SlotTable<TransformEntry>& table_;
};

}  // namespace orvel

#endif
