/*
 * Keeps draw attributes in a shared table and lets records name them by index. Writing gathers
 * values in own, and flush turns them into an index, reusing a matching live entry where there is
 * one. Reading goes the other way: parse checks the index against the table, then pullNext hands
 * out the entry's marked values one per call. The table must therefore be loaded before an index
 * into it is parsed.
 */
#include "tables/draw_attrib.h"

#include "codec/fixed_point.h"
#include "codec/tags.h"

namespace orvel {

bool DrawAttribMatching::matches(const DrawAttribEntry& c, const DrawAttribEntry& e) {
    if (c.flags != e.flags) return false;
    if ((e.flags & kDrawAttribInt) != 0 && c.intValue != e.intValue) return false;
    if ((e.flags & kDrawAttribFixed) != 0 && c.fixedValue != e.fixedValue) return false;
    return true;
}

uint64_t DrawAttribMatching::hash(const DrawAttribEntry& e) {
    uint64_t intPart = (e.flags & kDrawAttribInt) != 0 ? static_cast<uint32_t>(e.intValue) : 0;
    uint64_t fixedPart = (e.flags & kDrawAttribFixed) != 0 ? e.fixedValue : 0;
    // The three parts take bits 0 to 31, 32 to 47 and 48 to 55, so none overlaps another before
    // mixing.
    return mixBits(intPart | fixedPart << 32 | static_cast<uint64_t>(e.flags) << 48);
}

int32_t DrawAttribTable::addDrawAttrib(const DrawAttribEntry& e) {
    int32_t i = table.allocSlot();
    table.entries[static_cast<size_t>(i)] = e;
    // The table is written out byte for byte, so spare must not carry stray data.
    table.entries[static_cast<size_t>(i)].spare = 0;
    table.firstFree = i + 1;
    // Comes after the store, since the index hashes the entry it finds in the slot.
    index_.add(table, i);
    return i;
}

int DrawAttribIndex::parse(ByteStream& in) {
    int consumed = parseIndex(in, table_.table.count(), "DrawAttribIndex");
    if (consumed != 0) state = NONE;  // the entry's attributes are the events (pullNext)
    return consumed;
}

Node* DrawAttribIndex::pullNext() {
    // An index that failed its parse has no entry to expand, nor one that a
    // reset of the context (by a serializer on it) has emptied the table under.
    if (state != ERROR && static_cast<uint32_t>(index) < table_.table.count()) {
        const DrawAttribEntry& e = table_.table.entries[static_cast<size_t>(index)];
        if (state == NONE) {
            state = VALUE;
            // Set even when the integer is absent, so that the same call falls through to the
            // fraction.
            eventTag = kTagDrawAttribInt;
            if ((e.flags & kDrawAttribInt) != 0) {
                valueType = VALUE_INT;
                value.i = e.intValue;
                return this;
            }
        }
        if (eventTag == kTagDrawAttribInt) {
            eventTag = kTagDrawAttribFraction;
            if ((e.flags & kDrawAttribFixed) != 0) {
                valueType = VALUE_FLOAT;
                value.f = static_cast<float>(e.fixedValue) * kFractionUnit;
                return this;
            }
        }
    }
    return leafStep();
}

void DrawAttribIndex::writeInt(int tagArg, int32_t v) {
    if (tagArg != kTagDrawAttribInt) return;
    own.intValue = v;
    own.flags |= kDrawAttribInt;
}

void DrawAttribIndex::writeFloat(int tagArg, float v) {
    if (tagArg != kTagDrawAttribFraction) return;
    own.fixedValue = fixedCode(v, kFractionScale);
    own.flags |= kDrawAttribFixed;
}

void DrawAttribIndex::flush() {
    DrawAttribEntry e = own;
    e.spare = 0;
    // The entry may be new or shared; own keeps its marks here, and flushPending clears them
    // afterwards.
    index = table_.findOrAddDrawAttrib(e);
    m_pBuf->appendByte(static_cast<uint8_t>(tag));
    writeVarint(*m_pBuf, static_cast<uint32_t>(index));
}

}  // namespace orvel
