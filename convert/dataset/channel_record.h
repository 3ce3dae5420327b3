// The payload of a channel record (a byte array of tag 224 beside a stroke in
// a container of tag 92, the channel convention of docs/format.md): name,
// units, scale, origin and one int32 value per point, little-endian.
#ifndef ORVEL_CONVERT_DATASET_CHANNEL_RECORD_H
#define ORVEL_CONVERT_DATASET_CHANNEL_RECORD_H

#include <cstdint>
#include <string>
#include <vector>

namespace ot::dataset {

const int kChannelGroup = 92;
const int kChannelRecord = 224;

// Appends the payload of an int32 channel to out (cleared first). The name is
// 1 to 63 bytes, the units at most 31, the scale finite and above 0.
void encodeIntChannel(const std::string& name, const std::string& units, double scale, int64_t origin,
                      const int32_t* values, size_t count, std::vector<uint8_t>& out);

// The int32 channel a payload holds; false when it is not one.
struct IntChannelView {
    std::string name, units;
    double scale = 1;
    int64_t origin = 0;
    uint32_t count = 0;
    const uint8_t* values = nullptr;  // count little-endian int32
    int32_t value(size_t i) const;
};
bool decodeIntChannel(const uint8_t* p, size_t n, IntChannelView& v);

}  // namespace ot::dataset

#endif
