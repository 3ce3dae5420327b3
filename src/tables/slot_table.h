// A table of fixed-size entries with one slot flag per entry: 0 free,
// 1 kept from an earlier document, 2 used in the current document. Only zero
// against non-zero is ever tested.
#ifndef ORVEL_TABLES_SLOT_TABLE_H
#define ORVEL_TABLES_SLOT_TABLE_H

#include <cstdint>
#include <cstring>
#include <vector>

namespace orvel {

template <typename Entry>
class SlotTable {
public:
    std::vector<Entry> entries;
    std::vector<uint8_t> flags;
    int32_t firstFree = -1;
    // Counts the loads and clears, so that an index beside the table knows
    // when to start over.
    uint32_t generation = 0;

    uint32_t count() const { return static_cast<uint32_t>(entries.size()); }

    // A slot for the caller to fill: the first free one from firstFree on, or
    // a new default entry at the end.
    int32_t allocSlot() {
        if (firstFree >= 0) {
            for (size_t i = static_cast<size_t>(firstFree); i < flags.size(); ++i) {
                if (flags[i] == 0) {
                    firstFree = static_cast<int32_t>(i);
                    return firstFree;
                }
            }
        }
        int32_t n = static_cast<int32_t>(flags.size());
        entries.push_back(Entry{});
        try {
            flags.push_back(0);
        } catch (...) {
            entries.pop_back();  // keep both arrays the same length
            throw;
        }
        firstFree = n;
        return n;
    }

    // Empties the table (the context's reset).
    void clear() {
        entries.clear();
        flags.clear();
        firstFree = -1;
        ++generation;
    }

    // Marks every live slot as kept from an earlier document and finds the
    // first free slot (the context's preparation for writing).
    void markKept() {
        firstFree = -1;
        for (size_t i = 0; i < flags.size(); ++i) {
            if (flags[i] == 0) {
                if (firstFree == -1) firstFree = static_cast<int32_t>(i);
            } else {
                flags[i] = 1;
            }
        }
    }

    // Replaces the whole table with n entries of entrySize bytes read from p
    // (little-endian, the in-memory layout), all marked used.
    void load(const uint8_t* p, size_t n) {
        entries.reserve(n);  // both reservations first: a failure changes nothing
        flags.reserve(n);
        entries.resize(n);
        flags.assign(n, 2);
        if (n != 0) std::memcpy(entries.data(), p, n * sizeof(Entry));
        firstFree = static_cast<int32_t>(n);
        ++generation;
    }
};

}  // namespace orvel

#endif
