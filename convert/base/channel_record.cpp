/*
 * Moves a stroke's channel between its byte record and plain fields. Reading leaves the parsing to
 * the library's decoder; writing lays the bytes out by hand, then runs them through readChannel,
 * so no record is handed on that the reader refuses.
 */
#include "base/channel_record.h"

#include <cmath>
#include <cstring>

namespace ot {

namespace {

void putLe(std::vector<uint8_t>& out, uint64_t v, int n) {
    for (int k = 0; k < n; ++k) out.push_back(uint8_t(v >> (8 * k)));
}

}  // namespace

bool readChannel(const uint8_t* p, size_t n, ChannelView& out) {
    Orvel::ChannelRecord r;
    // The decoder takes an int length, so a larger n is refused before the cast could change it.
    if (n > 0x7FFFFFFF || !Orvel::decodeChannelRecord(p, int(n), &r)) return false;
    out.record = r;
    out.name = std::string_view(r.name, size_t(r.nameLength));
    out.units = std::string_view(r.units, size_t(r.unitsLength));
    out.kind = ChannelKind(r.kind);
    out.scale = r.scale;
    out.origin = r.origin;
    out.count = uint32_t(r.count);
    return true;
}

// The layout of OrvelChannels.h; what is written is read back by its decoder
// (checked before it is handed on).
bool writeChannel(const ChannelData& c, std::vector<uint8_t>& out) {
    out.clear();
    if (c.name.empty() || c.name.size() > size_t(Orvel::CHANNEL_MAX_NAME) ||
        c.units.size() > size_t(Orvel::CHANNEL_MAX_UNITS) || !std::isfinite(c.scale) || !(c.scale > 0) ||
        c.count() > 0x3FFFFFF0)
        return false;
    // The record is 26 fixed bytes plus the texts and four bytes per value: name "time", units
    // "ms" and 3 values make 26 + 4 + 2 + 12 = 44.
    out.push_back(0x4F);
    out.push_back(0x43);
    out.push_back(uint8_t(Orvel::CHANNEL_LAYOUT_VERSION));
    out.push_back(uint8_t(c.kind));
    out.push_back(uint8_t(c.name.size()));
    out.insert(out.end(), c.name.begin(), c.name.end());
    out.push_back(uint8_t(c.units.size()));
    out.insert(out.end(), c.units.begin(), c.units.end());
    uint64_t sb;
    std::memcpy(&sb, &c.scale, 8);
    putLe(out, sb, 8);
    // Only int32 values are offset by the origin, so a float channel's is written as 0.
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
    ChannelView check;
    if (!readChannel(out.data(), out.size(), check)) {  // a name or units that are not UTF-8 text
        out.clear();
        return false;
    }
    return true;
}

}  // namespace ot
