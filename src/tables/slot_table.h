// A table of fixed-size entries with one slot flag per entry (SlotFlag).
// Only free against not free is ever tested.
#ifndef ORVEL_TABLES_SLOT_TABLE_H
#define ORVEL_TABLES_SLOT_TABLE_H

#include <cstdint>
#include <cstring>
#include <vector>

namespace orvel {

enum SlotFlag : uint8_t {
    kSlotFree = 0,
    kSlotKept = 1,  // live, kept from an earlier document
    kSlotUsed = 2,  // live, used in the current document
};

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
                if (flags[i] == kSlotFree) {
                    firstFree = static_cast<int32_t>(i);
                    return firstFree;
                }
            }
        }
        int32_t n = static_cast<int32_t>(flags.size());
        entries.push_back(Entry{});
        try {
            flags.push_back(kSlotFree);
        } catch (...) {
            entries.pop_back();  // keep both arrays the same length
            throw;
        }
        firstFree = n;
        return n;
    }

    // Index of the first live entry that `matches` accepts, or -1.
    template <typename Match>
    int32_t find(Match matches) const {
        for (size_t i = 0; i < entries.size(); ++i) {
            if (flags[i] != kSlotFree && matches(entries[i])) return static_cast<int32_t>(i);
        }
        return -1;
    }

    // Stores e in a fresh slot marked used and returns its index; the search
    // for the next free slot starts after it.
    int32_t add(const Entry& e) {
        int32_t slot = allocSlot();
        entries[static_cast<size_t>(slot)] = e;
        flags[static_cast<size_t>(slot)] = kSlotUsed;
        firstFree = slot + 1;
        return slot;
    }

    // The first live entry that `matches` accepts, or else a fresh one
    // holding e; either is marked used, and its index returned.
    template <typename Match>
    int32_t findOrAdd(const Entry& e, Match matches) {
        int32_t i = find(matches);
        if (i == -1) return add(e);
        flags[static_cast<size_t>(i)] = kSlotUsed;
        return i;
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
            if (flags[i] == kSlotFree) {
                if (firstFree == -1) firstFree = static_cast<int32_t>(i);
            } else {
                flags[i] = kSlotKept;
            }
        }
    }

    // Replaces the whole table with n entries of entrySize bytes read from p
    // (little-endian, the in-memory layout), all marked used.
    void load(const uint8_t* p, size_t n) {
        entries.reserve(n);  // both reservations first: a failure changes nothing
        flags.reserve(n);
        entries.resize(n);
        flags.assign(n, kSlotUsed);
        if (n != 0) std::memcpy(entries.data(), p, n * sizeof(Entry));
        firstFree = static_cast<int32_t>(n);
        ++generation;
    }
};

}  // namespace orvel

#endif
