// The four stroke counters (tags 5 to 8) and the offset table (tag 68).
#ifndef ORVEL_TABLES_COUNT_NODES_H
#define ORVEL_TABLES_COUNT_NODES_H

#include "nodes/node.h"
#include "tables/table_node.h"

namespace orvel {

class CountNode : public HandNode {
public:
    using HandNode::HandNode;
    int parse(ByteStream& in) override;
    void flush() override;
    bool isGlobal() const override { return true; }

    uint32_t count = 0;
};

class PathDataCount final : public CountNode {
public:
    using CountNode::CountNode;
};
class VerbsCount final : public CountNode {
public:
    using CountNode::CountNode;
};
class PointCount final : public CountNode {
public:
    using CountNode::CountNode;
};
class PressureCount final : public CountNode {
public:
    using CountNode::CountNode;
};

class OffsetTable final : public TableNode<uint32_t> {
public:
    using TableNode::TableNode;

    // An entry for the caller to fill (the slot search of every slot table).
    int32_t allocOffsetSlot() { return table.allocSlot(); }
    // Stores offset in a fresh entry and returns its index.
    int32_t addOffset(uint32_t offset);
};

}  // namespace orvel

#endif
