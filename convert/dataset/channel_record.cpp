#include "dataset/channel_record.h"

#include <cmath>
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

template <typename T>
T get(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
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
    out.push_back(uint8_t(name.size()));
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(uint8_t(units.size()));
    out.insert(out.end(), units.begin(), units.end());
    put(out, scale);
    put(out, origin);
    put(out, uint32_t(count));
    size_t at = out.size();
    out.resize(at + 4 * count);
    if (count) std::memcpy(out.data() + at, values, 4 * count);
}

int32_t IntChannelView::value(size_t i) const { return get<int32_t>(values + 4 * i); }

bool decodeIntChannel(const uint8_t* p, size_t n, IntChannelView& v) {
    if (n < 5 || p[0] != kMagic0 || p[1] != kMagic1 || p[2] != kLayout || p[3] != kInt32) return false;
    size_t at = 4, nameLen = p[at++];
    if (nameLen < 1 || nameLen > 63 || n < at + nameLen + 1) return false;
    v.name.assign(reinterpret_cast<const char*>(p + at), nameLen);
    at += nameLen;
    size_t unitsLen = p[at++];
    if (unitsLen > 31 || n < at + unitsLen + 20) return false;
    v.units.assign(reinterpret_cast<const char*>(p + at), unitsLen);
    at += unitsLen;
    v.scale = get<double>(p + at);
    v.origin = get<int64_t>(p + at + 8);
    v.count = get<uint32_t>(p + at + 16);
    at += 20;
    if (!(std::isfinite(v.scale) && v.scale > 0) || (n - at) / 4 != v.count || (n - at) % 4) return false;
    v.values = p + at;
    return true;
}

}  // namespace ot::dataset
