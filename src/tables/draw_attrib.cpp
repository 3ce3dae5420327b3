#include "tables/draw_attrib.h"

#include "codec/fixed_point.h"
#include "codec/tags.h"

namespace orvel {

namespace {

// Whether c holds the attributes e holds, and no others.
bool sameAttributes(const DrawAttribEntry& c, const DrawAttribEntry& e) {
    if (c.flags != e.flags) return false;
    if ((e.flags & kDrawAttribInt) != 0 && c.intValue != e.intValue) return false;
    return (e.flags & kDrawAttribFixed) == 0 || c.fixedValue == e.fixedValue;
}

}  // namespace

int32_t DrawAttribTable::findDrawAttrib(const DrawAttribEntry& e) const {
    return table.find([&e](const DrawAttribEntry& c) { return sameAttributes(c, e); });
}

int DrawAttribIndex::parse(ByteStream& in) {
    int consumed = parseIndex(in, table_.count(), "DrawAttribIndex");
    if (consumed != 0) state = NONE;  // the entry's attributes are the events (pullNext)
    return consumed;
}

Node* DrawAttribIndex::pullNext() {
    // An index that failed its parse has no entry to expand, nor one that a
    // reset of the context (by a serializer on it) has emptied the table under.
    if (state != ERROR && static_cast<uint32_t>(index) < table_.count()) {
        const DrawAttribEntry& e = table_.entries[static_cast<size_t>(index)];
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
    DrawAttribEntry e = own;
    e.spare = 0;
    index = table_.findOrAdd(e, [&e](const DrawAttribEntry& c) { return sameAttributes(c, e); });
    m_pBuf->appendByte(static_cast<uint8_t>(tag));
    writeVarint(*m_pBuf, static_cast<uint32_t>(index));
}

}  // namespace orvel
