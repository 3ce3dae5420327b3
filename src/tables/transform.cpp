#include "tables/transform.h"

#include <cstring>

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
    int consumed = parseIndex(in, table_.count(), "TransformIndex");
    if (consumed == 0) return 0;
    std::memcpy(matrix, table_.entries[static_cast<size_t>(index)].m, sizeof(TransformEntry));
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
    index = table_.findOrAdd(e, [&e](const TransformEntry& c) { return matches(c, e); });
    writeVarint(*m_pBuf, static_cast<uint32_t>(tag));
    writeVarint(*m_pBuf, static_cast<uint32_t>(index));
}

}  // namespace orvel
