// The payload of an int32 channel record (a byte array of tag 224 beside a
// stroke in a container of tag 92, the channel convention of docs/format.md):
// name, units, scale, origin and one value per point, little-endian. Read
// with the decoder hosts have (OrvelChannels.h); written here, since the
// importers write through a serializer.
#ifndef ORVEL_CONVERT_DATASET_CHANNEL_RECORD_H
#define ORVEL_CONVERT_DATASET_CHANNEL_RECORD_H

#include <cstdint>
#include <string>
#include <vector>

#include <OrvelChannels.h>

namespace ot::dataset {

const int kChannelGroup = Orvel::CHANNEL_GROUP_TAG;
const int kChannelRecord = Orvel::CHANNEL_RECORD_TAG;

// Appends the payload of an int32 channel to out (cleared first). The name is
// 1 to 63 bytes, the units at most 31, the scale finite and above 0.
void encodeIntChannel(const std::string& name, const std::string& units, double scale, int64_t origin,
                      const int32_t* values, size_t count, std::vector<uint8_t>& out);

}  // namespace ot::dataset

#endif
