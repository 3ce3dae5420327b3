#include "tables/draw_attrib.h"

#include "codec/fixed_point.h"
#include "codec/tags.h"
#include "context/hand_context.h"

namespace orvel {

int32_t DrawAttribTable::findDrawAttrib(const DrawAttribEntry& e) const {
    for (size_t i = 0; i < table.entries.size(); ++i) {
        if (table.flags[i] == 0) continue;
        const DrawAttribEntry& c = table.entries[i];
        if (c.flags != e.flags) continue;
        if ((e.flags & kDrawAttribInt) != 0 && c.intValue != e.intValue) continue;
        if ((e.flags & kDrawAttribFixed) != 0 && c.fixedValue != e.fixedValue) continue;
        return static_cast<int32_t>(i);
    }
    return -1;
}

int DrawAttribIndex::parse(ByteStream& in) {
    viewRemainder(payload, in);
    state = VALUE;
    eventTag = tag;
    uint32_t i = 0;
    bool complete = readVarint(payload, &i);
    index = static_cast<int32_t>(i);
    uint32_t total = context->drawAttribTable.table.count();
    if (!complete || i >= total)
        return fail("DrawAttribIndex index:%d, total:%d\n", static_cast<int>(i), static_cast<int>(total));
    state = NONE;
    return payload.pos;
}

Node* DrawAttribIndex::pullNext() {
    // An index that failed its parse has no entry to expand, nor one that a
    // reset of the context (by a serializer on it) has emptied the table under.
    if (state != ERROR && static_cast<uint32_t>(index) < context->drawAttribTable.table.count()) {
        const DrawAttribEntry& e = context->drawAttribTable.table.entries[static_cast<size_t>(index)];
        if (state == NONE) {
            state = VALUE;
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
    SlotTable<DrawAttribEntry>& table = context->drawAttribTable.table;
    int32_t i = context->drawAttribTable.findDrawAttrib(own);
    if (i == -1) {
        i = table.allocSlot();
        table.entries[static_cast<size_t>(i)] = own;
        table.entries[static_cast<size_t>(i)].spare = 0;
        table.firstFree = i + 1;
    }
    table.flags[static_cast<size_t>(i)] = 2;
    index = i;
    m_pBuf->appendByte(static_cast<uint8_t>(tag));
    writeVarint(*m_pBuf, static_cast<uint32_t>(i));
}

}  // namespace orvel
