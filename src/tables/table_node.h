// A global table record: the size-prefixed framing around every entry of a
// slot table, in index order, as the entries lie in memory (little-endian).
#ifndef ORVEL_TABLES_TABLE_NODE_H
#define ORVEL_TABLES_TABLE_NODE_H

#include "nodes/node.h"
#include "tables/slot_table.h"

namespace orvel {

template <typename Entry>
class TableNode : public HandVolatileNode {
public:
    using HandVolatileNode::HandVolatileNode;
    bool isGlobal() const override { return true; }

    // Replaces the table with the record's whole entries (a shorter remainder
    // is skipped); a record of size 0 leaves it as it was. Reports nothing.
    int parse(ByteStream& in) override {
        int consumed = framedParse(in);
        if (consumed == 0) return 0;
        state = NONE;
        if (s_dwSize > 0) table.load(payload.data, s_dwSize / sizeof(Entry));
        consumePayload();
        return consumed;
    }

    // Writes the whole table; nothing when it is empty.
    void flush() override {
        s_dwSize = static_cast<uint32_t>(table.entries.size() * sizeof(Entry));
        if (s_dwSize == 0) return;
        writeVarint(*m_pBuf, static_cast<uint32_t>(tag));
        writeVarint(*m_pBuf, s_dwSize);
        m_pBuf->appendBytes(table.entries.data(), s_dwSize);
    }

    SlotTable<Entry> table;
};

}  // namespace orvel

#endif
