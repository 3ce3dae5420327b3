/*
 * Checks, encodes and compares the heads of channel records. The encoder checks nothing itself and
 * relies on the limits of validChannelHead, so a head must pass there first. A payload is written
 * front to back: fixed head, name, units with their length, a tail of scale, origin and count,
 * then the values, with numbers little-endian on every host.
 */
#include "channels/channel_record.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "codec/byte_stream.h"
#include "codec/tags.h"

namespace orvel {

namespace {

bool validText(std::string_view s) {
    return Orvel::channel_detail::validText(reinterpret_cast<const unsigned char*>(s.data()),
                                            static_cast<int>(s.size()));
}

uint64_t bitsOf(double d) {
    uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

void storeU64(uint8_t* p, uint64_t v) {
    storeU32(p, static_cast<uint32_t>(v));
    storeU32(p + 4, static_cast<uint32_t>(v >> 32));
}

}  // namespace

bool validChannelHead(const ChannelHead& head, std::string* why) {
    auto refuse = [why](const char* reason) {
        if (why != nullptr) *why = reason;
        return false;
    };
    // The size limits come before validText, which narrows the lengths to int.
    if (head.name.empty() || head.name.size() > kMaxChannelName)
        return refuse("a channel name has 1 to 63 bytes");
    if (head.units.size() > kMaxChannelUnits) return refuse("channel units have at most 31 bytes");
    if (!validText(head.name) || !validText(head.units))
        return refuse("a channel name or units is not UTF-8 (or holds a NUL)");
    if (head.kind != kChannelInt32 && head.kind != kChannelFloat32)
        return refuse("a channel's kind is ORVEL_CHANNEL_INT32 or ORVEL_CHANNEL_FLOAT32");
    if (!std::isfinite(head.scale) || !(head.scale > 0)) return refuse("a channel's scale is finite and > 0");
    if (head.kind == kChannelFloat32 && head.origin != 0) return refuse("a float32 channel has origin 0");
    // The limit assumes the longest name and units, whatever this head has, so that a payload
    // stays within the 0x7FFFFFFF bytes decodeChannel accepts. The 1 is the byte for the units'
    // length.
    if (head.count >
        (0x7FFFFFFFu - kChannelHeadBytes - kChannelTailBytes - 1 - kMaxChannelName - kMaxChannelUnits) / 4)
        return refuse("a channel has too many values");
    return true;
}

uint8_t* putChannelPayload(uint8_t* p, const ChannelHead& head, const void* values) {
    p[0] = kChannelMagic[0];
    p[1] = kChannelMagic[1];
    p[2] = kChannelLayoutVersion;
    p[3] = static_cast<uint8_t>(head.kind);
    p[4] = static_cast<uint8_t>(head.name.size());
    p += kChannelHeadBytes;
    std::memcpy(p, head.name.data(), head.name.size());
    p += head.name.size();
    *p++ = static_cast<uint8_t>(head.units.size());
    // Empty units may have a null data pointer, which memcpy must not get even for 0 bytes. The
    // name needs no such test, since a valid one is not empty.
    if (!head.units.empty()) std::memcpy(p, head.units.data(), head.units.size());
    p += head.units.size();
    storeU64(p, bitsOf(head.scale));
    storeU64(p + 8, static_cast<uint64_t>(head.origin));
    storeU32(p + 16, head.count);
    p += kChannelTailBytes;
    size_t bytes = 4 * static_cast<size_t>(head.count);
    if constexpr (std::endian::native == std::endian::little) {
        // With a count of 0, values may be null.
        if (bytes != 0) std::memcpy(p, values, bytes);
    } else {
        const uint8_t* in = static_cast<const uint8_t*>(values);
        for (size_t i = 0; i < head.count; ++i) {
            uint32_t v;
            // Copied through memcpy, so that int32_t and float values are both taken as raw bits
            // and need no alignment.
            std::memcpy(&v, in + 4 * i, 4);
            storeU32(p + 4 * i, v);
        }
    }
    return p + bytes;
}

// Origin and count are left out, so records of one channel may differ in both.
bool sameChannel(const ChannelHead& a, const ChannelHead& b) {
    return a.kind == b.kind && a.name == b.name && a.units == b.units && bitsOf(a.scale) == bitsOf(b.scale);
}

}  // namespace orvel
