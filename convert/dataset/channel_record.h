// The channel convention of docs/format.md as the importers write it: a
// stroke with channels in a container of tag 92, one byte array of tag 224 a
// channel, encoded by the conversions' one writer (base/channel_record.h).
#ifndef ORVEL_CONVERT_DATASET_CHANNEL_RECORD_H
#define ORVEL_CONVERT_DATASET_CHANNEL_RECORD_H

#include <OrvelChannels.h>

#include "base/channel_record.h"

namespace ot::dataset {

const int kChannelGroup = Orvel::CHANNEL_GROUP_TAG;
const int kChannelRecord = Orvel::CHANNEL_RECORD_TAG;

}  // namespace ot::dataset

#endif
