/*
 * Lays out an int32 channel as one flat byte record: four header bytes, name and units each behind
 * a length byte, then scale, origin, count and the values.
 */
#include "dataset/channel_record.h"

#include <cstring>

namespace ot::dataset {

namespace {

const uint8_t kMagic0 = 0x4F, kMagic1 = 0x43, kLayout = 1, kInt32 = 1;

template <typename T>
void put(std::vector<uint8_t>& out, T v) {
    uint8_t b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));  // little-endian hosts only, as the library
    out.insert(out.end(), b, b + sizeof(T));
}

}  // namespace

void encodeIntChannel(const std::string& name, const std::string& units, double scale, int64_t origin,
                      const int32_t* values, size_t count, std::vector<uint8_t>& out) {
    out.clear();
    out.reserve(30 + name.size() + units.size() + 4 * count);
    out.push_back(kMagic0);
    out.push_back(kMagic1);
    out.push_back(kLayout);
    out.push_back(kInt32);
    // The length has one byte and is not checked here, so the caller must keep to the limits in
    // the header.
    out.push_back(uint8_t(name.size()));
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(uint8_t(units.size()));
    out.insert(out.end(), units.begin(), units.end());
    put(out, scale);
    put(out, origin);
    // put writes as many bytes as its argument's type has; without the cast a 64-bit size_t would
    // take eight.
    put(out, uint32_t(count));
    size_t at = out.size();
    out.resize(at + 4 * count);
    if (count) std::memcpy(out.data() + at, values, 4 * count);
}

}  // namespace ot::dataset
