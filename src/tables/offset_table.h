// The offset table (tag 68): the image-pool and text-pool offsets that
// image and text sources name by index.
#ifndef ORVEL_TABLES_OFFSET_TABLE_H
#define ORVEL_TABLES_OFFSET_TABLE_H

#include <cstdint>

#include "tables/table_node.h"

namespace orvel {

class OffsetTable final : public TableNode<uint32_t> {
public:
    using TableNode::TableNode;

    // Stores offset in a fresh entry and returns its index.
    int32_t addOffset(uint32_t offset) { return table.add(offset); }
};

}  // namespace orvel

#endif
