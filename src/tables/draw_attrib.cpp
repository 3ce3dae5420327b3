#include "tables/draw_attrib.h"

#include "boundary/output.h"
#include "context/hand_context.h"
#include "strokes/fixed_point.h"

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
    return mixBits(intPart | fixedPart << 32 | static_cast<uint64_t>(e.flags) << 48);
}

int32_t DrawAttribTable::addDrawAttrib(const DrawAttribEntry& e) {
    int32_t i = table.allocSlot();
    table.entries[static_cast<size_t>(i)] = e;
    table.entries[static_cast<size_t>(i)].spare = 0;
    table.firstFree = i + 1;
    index_.add(table, i);
    return i;
}

int DrawAttribIndex::parse(ByteStream& in) {
    viewRemainder(payload, in);
    state = VALUE;
    eventTag = tag;
    uint32_t i = 0;
    bool complete = readVarint(payload, &i);
    index = static_cast<int32_t>(i);
    uint32_t total = context->drawAttribTable.table.count();
    if (!complete || i >= total) {
        printLine("DrawAttribIndex index:%d, total:%d\n", static_cast<int>(i), static_cast<int>(total));
        state = ERROR;
        return 0;
    }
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
            eventTag = 82;
            if ((e.flags & kDrawAttribInt) != 0) {
                valueType = VALUE_INT;
                value.i = e.intValue;
                return this;
            }
        }
        if (eventTag == 82) {
            eventTag = 81;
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
    if (tagArg != 82) return;
    own.intValue = v;
    own.flags |= kDrawAttribInt;
}

void DrawAttribIndex::writeFloat(int tagArg, float v) {
    if (tagArg != 81) return;
    own.fixedValue = fixedCode(v, kFractionScale);
    own.flags |= kDrawAttribFixed;
}

void DrawAttribIndex::flush() {
    DrawAttribTable& owner = context->drawAttribTable;
    int32_t i = owner.findDrawAttrib(own);
    if (i == -1) i = owner.addDrawAttrib(own);
    owner.table.flags[static_cast<size_t>(i)] = 2;
    index = i;
    m_pBuf->appendByte(static_cast<uint8_t>(tag));
    writeVarint(*m_pBuf, static_cast<uint32_t>(i));
}

}  // namespace orvel
