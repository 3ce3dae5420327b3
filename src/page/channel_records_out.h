// The channels a bulk write is given (OrvelPageChannels), checked once and
// then written stroke by stroke as the channel records of its group.
#ifndef ORVEL_PAGE_CHANNEL_RECORDS_OUT_H
#define ORVEL_PAGE_CHANNEL_RECORDS_OUT_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "OrvelPage.h"
#include "channels/channel_record.h"
#include "page/flat_array.h"

namespace orvel {

class ChannelRecordsOut {
public:
    // Takes the channels for the page (null: none); false with the reason
    // when they cannot be written as given.
    bool check(const OrvelPage& page, const OrvelPageChannels* channels, std::string& why);
    bool empty() const { return count_ == 0; }
    // Whether stroke s has a value range in some channel.
    bool any(size_t s) const;
    // The bytes of stroke s's channel records.
    size_t bytes(size_t s) const;
    // Writes stroke s's channel records at p (bytes(s) of room); returns their end.
    uint8_t* put(size_t s, uint8_t* p) const;

private:
    bool checkChannel(size_t c, size_t strokes, const int64_t* pointOffsets, std::string& why);
    ChannelHead headFor(size_t c, size_t s) const;

    const OrvelPageChannel* channels_ = nullptr;
    size_t count_ = 0;
    FlatArray<uint8_t> nameLength_;
    FlatArray<uint8_t> unitsLength_;
    FlatArray<uint8_t> sharesName_;  // per channel: an earlier channel has its name
};

}  // namespace orvel

#endif
