// The draw-attribute table (tag 3) and the index record (tag 48) that names
// one of its entries from inside a shape's container.
#ifndef ORVEL_TABLES_DRAW_ATTRIB_H
#define ORVEL_TABLES_DRAW_ATTRIB_H

#include <cstdint>

#include "nodes/node.h"
#include "nodes/trunk.h"
#include "tables/entry_index.h"
#include "tables/table_node.h"

namespace orvel {

struct DrawAttribEntry {
    int32_t intValue;     // attribute of tag 82
    uint16_t fixedValue;  // attribute of tag 81, in units of 1/256
    uint8_t spare;
    uint8_t flags;  // bit 0: intValue present; bit 1: fixedValue present
};
static_assert(sizeof(DrawAttribEntry) == 8, "entries are stored as they lie in memory");

constexpr uint8_t kDrawAttribInt = 1;
constexpr uint8_t kDrawAttribFixed = 2;

// Entries match when their flags are equal and so is every field the flags
// mark; the hash covers exactly those.
struct DrawAttribMatching {
    static bool indexable(const DrawAttribEntry&) { return true; }
    static bool matches(const DrawAttribEntry& stored, const DrawAttribEntry& wanted);
    static uint64_t hash(const DrawAttribEntry& e);
};

class DrawAttribTable final : public TableNode<DrawAttribEntry> {
public:
    using TableNode::TableNode;

    // Index of the first live entry equal to e in its flagged fields, or -1.
    int32_t findDrawAttrib(const DrawAttribEntry& e) { return index_.find(table, e); }
    // Stores e in a free slot (or a new one) and returns its index; the slot
    // flag is the caller's to set.
    int32_t addDrawAttrib(const DrawAttribEntry& e);
    // The first matching live entry, or else a new one holding e; either is
    // marked used, and its index returned.
    int32_t findOrAddDrawAttrib(const DrawAttribEntry& e) { return index_.findOrAdd(table, e); }

private:
    EntryIndex<DrawAttribEntry, DrawAttribMatching> index_;
};

class DrawAttribIndex final : public TableIndexNode, public PendingAttributes {
public:
    // An index into `table`, the context's draw-attribute table.
    DrawAttribIndex(int32_t tag, Context* context, DrawAttribTable& table)
        : TableIndexNode(tag, context), table_(table) {
        own = DrawAttribEntry{0, 0, 0, 0};
    }
    void reset() override { own.flags = 0; }
    int parse(ByteStream& in) override;
    Node* pullNext() override;
    Node* close(int tag) override { return (void)tag, parent; }
    void writeInt(int tag, int32_t v) override;
    void writeFloat(int tag, float v) override;
    void flush() override;

    bool hasPending() const { return (own.flags & (kDrawAttribInt | kDrawAttribFixed)) != 0; }
    // Writes pending attributes where the index points (normally the payload
    // of the node they were written in, which is about to be written out) and
    // clears the marks.
    void flushPending() {
        if (!hasPending()) return;
        size_t end = m_pBuf->size();
        flush();
        if (anchor != nullptr) anchor->moveBeforeRecord(end);
        reset();
        anchor = nullptr;
    }
    // flushPending for the end of a record opened by `owner` (its writer):
    // attributes pending for another serializer stay for its own records.
    void flushPendingOf(const void* owner) override {
        if (owner == writer) flushPending();
    }
    void forgetAnchor(const Trunk* trunk) override {
        if (anchor == trunk) anchor = nullptr;
    }

    DrawAttribEntry own;
    // The record the pending values were given in (null at the top level),
    // and the first record opened in it since, when that one is written in
    // place into the same buffer: the values' record goes before it.
    const Node* scope = nullptr;
    Trunk* anchor = nullptr;

private:
    DrawAttribTable& table_;
};

}  // namespace orvel

#endif
