#include "tables/transform.h"

#include <cstring>

#include "context/hand_context.h"

namespace orvel {

namespace {

// Differences smaller than the smallest normal float count as equal.
constexpr double kMatchTolerance = 1.1754943508222875e-38;

bool matches(const TransformEntry& a, const TransformEntry& b) {
    for (int k = 0; k < 6; ++k) {
        double d = static_cast<double>(a.m[k]) - static_cast<double>(b.m[k]);
        if (!(d > -kMatchTolerance && d < kMatchTolerance)) return false;
    }
    return true;
}

}  // namespace

int32_t TransformTable::findTransform(const TransformEntry& e) const {
    for (size_t i = 0; i < table.entries.size(); ++i) {
        if (table.flags[i] != 0 && matches(table.entries[i], e)) return static_cast<int32_t>(i);
    }
    return -1;
}

int TransformIndex::parse(ByteStream& in) {
    viewRemainder(payload, in);
    state = VALUE;
    eventTag = tag;
    uint32_t i = 0;
    bool complete = readVarint(payload, &i);
    index = static_cast<int32_t>(i);
    const SlotTable<TransformEntry>& table = context->transformTable.table;
    if (!complete || i >= table.count())
        return fail("TransformIndex index:%d, total:%d\n", static_cast<int>(i),
                    static_cast<int>(table.count()));
    std::memcpy(matrix, table.entries[i].m, sizeof(TransformEntry));
    setBytes(reinterpret_cast<const uint8_t*>(matrix), 36);
    return payload.pos;
}

void TransformIndex::writeBytes(int, const uint8_t* data, int length) {
    if (length != 36) {
        refuseWrite("TransformIndex size error\n");
        return;
    }
    TransformEntry e;
    std::memcpy(e.m, data, sizeof e.m);
    TransformTable& owner = context->transformTable;
    int32_t i = owner.findTransform(e);
    if (i == -1) {
        i = owner.table.allocSlot();
        owner.table.entries[static_cast<size_t>(i)] = e;
        owner.table.firstFree = i + 1;
    }
    owner.table.flags[static_cast<size_t>(i)] = 2;
    index = i;
    writeVarint(*m_pBuf, static_cast<uint32_t>(tag));
    writeVarint(*m_pBuf, static_cast<uint32_t>(i));
}

}  // namespace orvel
