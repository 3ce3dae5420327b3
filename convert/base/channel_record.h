// Per-point channels of a stroke (time, tilt, width, ...), as the records of
// a channel group hold them (docs/format.md): a byte array of tag 224 with
// the channel's name, units, scale, origin and values, one per channel, after
// the stroke's own records in a container of tag 92.
#ifndef ORVEL_CONVERT_BASE_CHANNEL_RECORD_H
#define ORVEL_CONVERT_BASE_CHANNEL_RECORD_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ot {

constexpr int kChannelGroup = 92;    // the container around a stroke and its channels
constexpr int kChannelRecord = 224;  // one channel's values

enum class ChannelKind : uint8_t { Int32 = 1, Float32 = 2 };

// A channel record's fields; values point into the payload (little-endian,
// unaligned), nothing is copied.
struct ChannelView {
    std::string_view name, units;
    ChannelKind kind = ChannelKind::Int32;
    double scale = 1;
    int64_t origin = 0;
    uint32_t count = 0;
    const uint8_t* values = nullptr;
    int32_t intValue(size_t i) const;
    float floatValue(size_t i) const;
    // (origin + raw) * scale for int32, raw * scale for float32.
    double value(size_t i) const;
};

// False (with why) for a payload that is not a whole, valid channel record.
bool readChannel(const uint8_t* p, size_t n, ChannelView& out, std::string* why = nullptr);

// A channel to write: int32 raw values (ints) or float32 ones (floats).
struct ChannelData {
    std::string name, units;
    ChannelKind kind = ChannelKind::Int32;
    double scale = 1;
    int64_t origin = 0;
    std::vector<int32_t> ints;
    std::vector<float> floats;
    size_t count() const { return kind == ChannelKind::Int32 ? ints.size() : floats.size(); }
};

// The payload of a channel record (the caller keeps names to 1 to 63 bytes,
// units to 31 and the scale finite and above 0).
void writeChannel(const ChannelData& c, std::vector<uint8_t>& out);

}  // namespace ot

#endif
