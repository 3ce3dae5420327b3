/*
 * Reads and writes each stroke counter as a single varint, and the offset table as a size-prefixed
 * run of 32-bit entries; a zero count or an empty table writes no record.
 */
#include "tables/count_nodes.h"

namespace orvel {

int CountNode::parse(ByteStream& in) {
    viewRemainder(payload, in);
    eventTag = tag;
    state = NONE;
    uint32_t v = 0;
    if (!readVarint(payload, &v)) {
        state = ERROR;  // the counter runs past the end of the bytes given
        return 0;
    }
    // Set only after a complete read, so a cut-off counter leaves the old count.
    count = v;
    return payload.pos;
}

void CountNode::flush() {
    if (count == 0) return;
    writeVarint(*m_pBuf, static_cast<uint32_t>(tag));
    writeVarint(*m_pBuf, count);
}

int OffsetTable::parse(ByteStream& in) {
    int consumed = framedParse(in);
    if (consumed == 0) return 0;
    state = NONE;
    if (s_dwSize > 0) table.load(payload.data, s_dwSize / sizeof(uint32_t));
    // A size of 10 loads two whole entries, yet the position moves to 10, past the two odd bytes.
    payload.pos = static_cast<int32_t>(s_dwSize);
    return consumed;
}

void OffsetTable::flush() {
    s_dwSize = static_cast<uint32_t>(table.entries.size() * sizeof(uint32_t));
    if (s_dwSize == 0) return;
    writeVarint(*m_pBuf, static_cast<uint32_t>(tag));
    writeVarint(*m_pBuf, s_dwSize);
    m_pBuf->appendBytes(table.entries.data(), s_dwSize);
}

int32_t OffsetTable::addOffset(uint32_t offset) {
    int32_t slot = allocOffsetSlot();
    table.entries[static_cast<size_t>(slot)] = offset;
    // allocSlot hands the slot out still marked free; 2 is kSlotUsed.
    table.flags[static_cast<size_t>(slot)] = 2;
    table.firstFree = slot + 1;
    return slot;
}

}  // namespace orvel
