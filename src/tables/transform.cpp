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
    return table.find([&e](const TransformEntry& c) { return matches(c, e); });
}

int TransformIndex::parse(ByteStream& in) {
    const SlotTable<TransformEntry>& table = context->transformTable.table;
    int consumed = parseIndex(in, table.count(), "TransformIndex");
    if (consumed == 0) return 0;
    std::memcpy(matrix, table.entries[static_cast<size_t>(index)].m, sizeof(TransformEntry));
    setBytes(reinterpret_cast<const uint8_t*>(matrix), 36);
    return consumed;
}

void TransformIndex::writeBytes(int, const uint8_t* data, int length) {
    if (length != 36) {
        refuseWrite("TransformIndex size error\n");
        return;
    }
    TransformEntry e;
    std::memcpy(e.m, data, sizeof e.m);
    index =
        context->transformTable.table.findOrAdd(e, [&e](const TransformEntry& c) { return matches(c, e); });
    writeVarint(*m_pBuf, static_cast<uint32_t>(tag));
    writeVarint(*m_pBuf, static_cast<uint32_t>(index));
}

}  // namespace orvel
