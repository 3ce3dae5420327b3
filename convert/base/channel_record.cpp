#include "base/channel_record.h"

#include <cmath>
#include <cstring>

namespace ot {

namespace {

constexpr uint8_t kMagic0 = 0x4F, kMagic1 = 0x43;  // "OC"
constexpr uint8_t kLayoutVersion = 1;
constexpr size_t kMaxName = 63, kMaxUnits = 31;

uint64_t le(const uint8_t* p, int n) {
    uint64_t v = 0;
    for (int k = n - 1; k >= 0; --k) v = v << 8 | p[k];
    return v;
}
void putLe(std::vector<uint8_t>& out, uint64_t v, int n) {
    for (int k = 0; k < n; ++k) out.push_back(uint8_t(v >> (8 * k)));
}
bool fail(std::string* why, const char* msg) {
    if (why) *why = msg;
    return false;
}

}  // namespace

int32_t ChannelView::intValue(size_t i) const { return int32_t(uint32_t(le(values + 4 * i, 4))); }

float ChannelView::floatValue(size_t i) const {
    uint32_t b = uint32_t(le(values + 4 * i, 4));
    float f;
    std::memcpy(&f, &b, 4);
    return f;
}

double ChannelView::value(size_t i) const {
    if (kind == ChannelKind::Float32) return double(floatValue(i)) * scale;
    return (double(origin) + double(intValue(i))) * scale;
}

bool readChannel(const uint8_t* p, size_t n, ChannelView& out, std::string* why) {
    if (n < 5 || p[0] != kMagic0 || p[1] != kMagic1) return fail(why, "not a channel record (no \"OC\")");
    if (p[2] != kLayoutVersion) return fail(why, "channel record of an unknown layout version");
    if (p[3] != 1 && p[3] != 2) return fail(why, "channel record of an unknown value kind");
    size_t at = 4;
    size_t nameLen = p[at++];
    if (nameLen < 1 || nameLen > kMaxName || at + nameLen + 1 > n) return fail(why, "channel name length");
    std::string_view name(reinterpret_cast<const char*>(p + at), nameLen);
    at += nameLen;
    size_t unitsLen = p[at++];
    if (unitsLen > kMaxUnits || at + unitsLen + 20 > n) return fail(why, "channel units length");
    std::string_view units(reinterpret_cast<const char*>(p + at), unitsLen);
    at += unitsLen;
    uint64_t sb = le(p + at, 8);
    double scale;
    std::memcpy(&scale, &sb, 8);
    int64_t origin = int64_t(le(p + at + 8, 8));
    uint32_t count = uint32_t(le(p + at + 16, 4));
    at += 20;
    if (!std::isfinite(scale) || !(scale > 0)) return fail(why, "channel scale not finite and above 0");
    if (p[3] == 2 && origin != 0) return fail(why, "float32 channel with an origin");
    if ((n - at) / 4 != count || (n - at) % 4) return fail(why, "channel count differs from its values");
    out.name = name;
    out.units = units;
    out.kind = ChannelKind(p[3]);
    out.scale = scale;
    out.origin = origin;
    out.count = count;
    out.values = p + at;
    return true;
}

void writeChannel(const ChannelData& c, std::vector<uint8_t>& out) {
    out.clear();
    out.push_back(kMagic0);
    out.push_back(kMagic1);
    out.push_back(kLayoutVersion);
    out.push_back(uint8_t(c.kind));
    out.push_back(uint8_t(c.name.size()));
    out.insert(out.end(), c.name.begin(), c.name.end());
    out.push_back(uint8_t(c.units.size()));
    out.insert(out.end(), c.units.begin(), c.units.end());
    uint64_t sb;
    std::memcpy(&sb, &c.scale, 8);
    putLe(out, sb, 8);
    putLe(out, uint64_t(c.kind == ChannelKind::Int32 ? c.origin : 0), 8);
    size_t n = c.count();
    putLe(out, n, 4);
    for (size_t i = 0; i < n; ++i) {
        uint32_t b;
        if (c.kind == ChannelKind::Int32) {
            b = uint32_t(c.ints[i]);
        } else {
            std::memcpy(&b, &c.floats[i], 4);
        }
        putLe(out, b, 4);
    }
}

}  // namespace ot
