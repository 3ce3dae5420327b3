// A hash index beside a slot table, so that finding the first live entry that
// matches a given one costs the same however large the table is.
//
// The index holds entry positions by the hash of their key; a search checks
// every position on its probe run against the table itself (slot flag and
// the table's own matching rule) and keeps the lowest matching one, so the
// index never decides a match and stale positions are harmless. Positions
// the index has not seen are added before each search: entries appended to
// the table since the last search, and a whole new index when the table was
// loaded or cleared (its generation changed). A slot reused with a new entry
// is announced with add().
//
// Rule: two entries that can match must have the same hash (Rule::hash), and
// Rule::indexable is false only for entries that match nothing.
#ifndef ORVEL_TABLES_ENTRY_INDEX_H
#define ORVEL_TABLES_ENTRY_INDEX_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tables/slot_table.h"

namespace orvel {

template <typename Entry, typename Rule>
class EntryIndex {
public:
    // The lowest index of a live entry of the table that matches e, or -1.
    int32_t find(const SlotTable<Entry>& table, const Entry& e) {
        if (!Rule::indexable(e)) return -1;
        catchUp(table);
        const uint32_t check = hash32(e);
        int32_t best = -1;
        for (size_t s = check & mask_; slots_[s].position != 0; s = (s + 1) & mask_) {
            if (slots_[s].check != check) continue;
            int32_t i = slots_[s].position - 1;
            if ((best == -1 || i < best) && table.flags[static_cast<size_t>(i)] != 0 &&
                Rule::matches(table.entries[static_cast<size_t>(i)], e)) {
                best = i;
            }
        }
        return best;
    }

    // Entry i of the table holds a new value (a reused slot, or a new entry).
    void add(const SlotTable<Entry>& table, int32_t i) {
        // An entry already indexed gets a second position under its new
        // hash; a new one is indexed by the catching up.
        bool current = table.generation == generation_ && table.entries.size() >= seen_;
        if (current && static_cast<size_t>(i) < seen_) insert(table.entries[static_cast<size_t>(i)], i);
        catchUp(table);
    }

    // The first live entry of the table matching e, or else e stored in a
    // fresh slot; either is marked used, and its index returned.
    int32_t findOrAdd(SlotTable<Entry>& table, const Entry& e) {
        int32_t i = find(table, e);
        if (i != -1) {
            table.flags[static_cast<size_t>(i)] = kSlotUsed;
            return i;
        }
        i = table.add(e);
        add(table, i);
        return i;
    }

private:
    static constexpr size_t kMinSlots = 16;

    // An entry's position (its index + 1; 0 marks an empty slot) and its
    // hash, which places it (its low bits) and lets a search read only the
    // entries whose hash is the one it looks for.
    struct Slot {
        int32_t position;
        uint32_t check;
    };

    static uint32_t hash32(const Entry& e) { return static_cast<uint32_t>(Rule::hash(e)); }

    // Indexes what the table gained since the last call; starts over when
    // it was loaded or cleared.
    void catchUp(const SlotTable<Entry>& table) {
        size_t n = table.entries.size();
        if (slots_.empty() || table.generation != generation_ || n < seen_) {
            generation_ = table.generation;
            seen_ = 0;
            used_ = 0;
            resize(n);
        }
        for (; seen_ < n; ++seen_) insert(table.entries[seen_], static_cast<int32_t>(seen_));
    }

    void insert(const Entry& e, int32_t i) {
        if (!Rule::indexable(e)) return;
        if (2 * (used_ + 1) > slots_.size()) grow();
        place(Slot{i + 1, hash32(e)});
    }

    void place(const Slot& slot) {
        size_t s = slot.check & mask_;
        while (slots_[s].position != 0) s = (s + 1) & mask_;
        slots_[s] = slot;
        ++used_;
    }

    // Twice the slots, every position placed again from the hash its slot
    // holds (the entries themselves are not read again). The old slots are
    // copied aside rather than swapped, so that each vector keeps its role
    // and its capacity from one table to the next.
    void grow() {
        old_.assign(slots_.begin(), slots_.end());
        used_ = 0;
        setSlots(2 * old_.size());
        for (const Slot& slot : old_) {
            if (slot.position != 0) place(slot);
        }
    }

    // Empty slots, a power of two and more than twice `entries`; the
    // storage is kept for the next table (no allocation in a steady state).
    void resize(size_t entries) {
        size_t n = kMinSlots;
        while (n <= 2 * entries) n *= 2;
        setSlots(n);
    }

    void setSlots(size_t n) {
        slots_.assign(n, Slot{0, 0});
        mask_ = n - 1;
    }

    std::vector<Slot> slots_;
    std::vector<Slot> old_;  // the slots before a growth, kept for the next one
    size_t mask_ = 0;
    size_t used_ = 0;
    size_t seen_ = 0;  // entries [0, seen_) have been indexed
    uint32_t generation_ = 0;
};

// Mixes 64 bits into a well-spread hash (the finalizer of splitmix64).
inline uint64_t mixBits(uint64_t x) {
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    x ^= x >> 31;
    return x;
}

}  // namespace orvel

#endif
