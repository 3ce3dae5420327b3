/*
 * Stores an offset in a free or new slot, marks it used and returns its index.
 */
#include "tables/offset_table.h"

namespace orvel {

int32_t OffsetTable::addOffset(uint32_t offset) {
    int32_t slot = allocOffsetSlot();
    table.entries[static_cast<size_t>(slot)] = offset;
    table.flags[static_cast<size_t>(slot)] = 2;
    table.firstFree = slot + 1;
    return slot;
}

}  // namespace orvel
