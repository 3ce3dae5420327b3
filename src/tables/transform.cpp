#include "tables/transform.h"

#include <cstring>

namespace orvel {

namespace {

// Differences smaller than the smallest normal float count as equal.
constexpr double kMatchTolerance = 1.1754943508222875e-38;

// Magnitudes as bit patterns: 2^-100, below which a component may match
// another value than its own (distinct floats from 2^-100 up lie at least
// 2^-124 apart), and infinity, from which on nothing matches.
constexpr uint32_t kExactFromBits = 0x0D800000;
constexpr uint32_t kInfinityBits = 0x7F800000;

uint32_t magnitudeBits(float v) {
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b & 0x7FFFFFFF;
}

}  // namespace

bool TransformMatching::indexable(const TransformEntry& e) {
    for (float v : e.m) {
        if (magnitudeBits(v) >= kInfinityBits) return false;
    }
    return true;
}

bool TransformMatching::matches(const TransformEntry& a, const TransformEntry& b) {
    for (int k = 0; k < 6; ++k) {
        double d = static_cast<double>(a.m[k]) - static_cast<double>(b.m[k]);
        if (!(d > -kMatchTolerance && d < kMatchTolerance)) return false;
    }
    return true;
}

uint64_t TransformMatching::hash(const TransformEntry& e) {
    uint64_t h = 0;
    for (float v : e.m) {
        uint32_t b;
        std::memcpy(&b, &v, sizeof b);
        if (magnitudeBits(v) < kExactFromBits) b = 0;
        h = mixBits(h ^ b);
    }
    return h;
}

int32_t TransformTable::addTransform(const TransformEntry& e) {
    int32_t i = table.allocSlot();
    table.entries[static_cast<size_t>(i)] = e;
    table.firstFree = i + 1;
    index_.add(table, i);
    return i;
}

int TransformIndex::parse(ByteStream& in) {
    int consumed = parseIndex(in, table_.table.count(), "TransformIndex");
    if (consumed == 0) return 0;
    std::memcpy(matrix, table_.table.entries[static_cast<size_t>(index)].m, sizeof(TransformEntry));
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
    index = table_.findOrAddTransform(e);
    writeVarint(*m_pBuf, static_cast<uint32_t>(tag));
    writeVarint(*m_pBuf, static_cast<uint32_t>(index));
}

}  // namespace orvel
