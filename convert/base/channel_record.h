// Per-point channels of a stroke (time, tilt, width, ...) as the conversions
// handle them: the library's channel records (OrvelChannels.h) read into a
// view and written from plain vectors.
#ifndef ORVEL_CONVERT_BASE_CHANNEL_RECORD_H
#define ORVEL_CONVERT_BASE_CHANNEL_RECORD_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "OrvelChannels.h"

namespace ot {

enum class ChannelKind : uint8_t { Int32 = Orvel::CHANNEL_INT32, Float32 = Orvel::CHANNEL_FLOAT32 };

// A channel record's fields; values point into the payload, nothing is copied.
struct ChannelView {
    std::string_view name, units;
    ChannelKind kind = ChannelKind::Int32;
    double scale = 1;
    int64_t origin = 0;
    uint32_t count = 0;
    Orvel::ChannelRecord record{};
    int32_t intValue(size_t i) const { return record.intAt(int(i)); }
    float floatValue(size_t i) const { return record.floatAt(int(i)); }
    // (origin + raw) * scale for int32, raw * scale for float32.
    double value(size_t i) const { return record.valueAt(int(i)); }
};

// Whether a channel record can hold the text as a name or units: UTF-8
// without NUL (the lengths are the caller's).
inline bool holdsAsChannelText(std::string_view s) {
    return Orvel::channel_detail::validText(reinterpret_cast<const unsigned char*>(s.data()), int(s.size()));
}

// False for a payload that is not a whole, valid channel record.
bool readChannel(const uint8_t* p, size_t n, ChannelView& out);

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

// The payload of a channel record; false (out empty) when the fields cannot
// be one (a name of 1 to 63 bytes, units of up to 31, a scale finite and above 0).
bool writeChannel(const ChannelData& c, std::vector<uint8_t>& out);

}  // namespace ot

#endif
