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
        int32_t best = -1;
        for (size_t s = Rule::hash(e) & mask_; slots_[s] != 0; s = (s + 1) & mask_) {
            int32_t i = slots_[s] - 1;
            if ((best == -1 || i < best) && table.flags[static_cast<size_t>(i)] != 0 &&
                Rule::matches(table.entries[static_cast<size_t>(i)], e)) {
                best = i;
            }
        }
        return best;
    }

    // Entry i of the table holds a new value (a reused slot, or a new entry).
    void add(const SlotTable<Entry>& table, int32_t i) {
        catchUp(table);
        if (static_cast<size_t>(i) < seen_) insert(table, static_cast<size_t>(i));
    }

private:
    static constexpr size_t kMinSlots = 16;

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
        for (; seen_ < n; ++seen_) insert(table, seen_);
    }

    void insert(const SlotTable<Entry>& table, size_t i) {
        const Entry& e = table.entries[i];
        if (!Rule::indexable(e)) return;
        if (2 * (used_ + 1) > slots_.size()) grow(table);
        size_t s = Rule::hash(e) & mask_;
        while (slots_[s] != 0) s = (s + 1) & mask_;
        slots_[s] = static_cast<int32_t>(i) + 1;
        ++used_;
    }

    // Twice the slots, every position seen so far placed again.
    void grow(const SlotTable<Entry>& table) {
        size_t seen = seen_;
        used_ = 0;
        resize(2 * slots_.size());
        for (size_t i = 0; i < seen; ++i) {
            const Entry& e = table.entries[i];
            if (!Rule::indexable(e)) continue;
            size_t s = Rule::hash(e) & mask_;
            while (slots_[s] != 0) s = (s + 1) & mask_;
            slots_[s] = static_cast<int32_t>(i) + 1;
            ++used_;
        }
    }

    // Empty slots, a power of two and at least twice `entries`; the storage
    // is kept for the next table (no allocation in a steady state).
    void resize(size_t entries) {
        size_t n = kMinSlots;
        while (n < 2 * entries) n *= 2;
        slots_.assign(n, 0);
        mask_ = n - 1;
    }

    std::vector<int32_t> slots_;  // entry index + 1; 0 is empty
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
