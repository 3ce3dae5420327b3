// A global table record: the size-prefixed framing around every entry of a
// slot table, in index order, as the entries lie in memory (little-endian);
// and the index record that names one entry of a table.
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

// An index record: a varint naming an entry of a global table.
class TableIndexNode : public HandNode {
public:
    using HandNode::HandNode;

    int32_t index = -1;

protected:
    // Reads the index (positioned after the tag byte) and returns the bytes
    // consumed; fails with the line "<name> index:I, total:T" when the index
    // is cut off (stopping where it is cut) or names no entry of a table of
    // `total` entries (stopping at the record).
    int parseIndex(ByteStream& in, uint32_t total, const char* name) {
        viewRemainder(payload, in);
        state = VALUE;
        eventTag = tag;
        uint32_t i = 0;
        bool complete = readVarint(payload, &i);
        index = static_cast<int32_t>(i);
        if (!complete)
            return fail("%s index:%d, total:%d\n", name, static_cast<int>(i), static_cast<int>(total));
        if (i >= total)
            return failRecord("%s index:%d, total:%d\n", name, static_cast<int>(i), static_cast<int>(total));
        return payload.pos;
    }
};

}  // namespace orvel

#endif
