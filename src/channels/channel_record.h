// Channel records: one per-point channel of a stroke (time, tilt, width, any
// named channel) as the payload of a byte array of kChannelRecordTag. The
// decoder is the one hosts get in OrvelChannels.h (a view into the bytes,
// nothing copied); this adds the encoder and the checks the writers make
// before they encode.
#ifndef ORVEL_CHANNELS_CHANNEL_RECORD_H
#define ORVEL_CHANNELS_CHANNEL_RECORD_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "OrvelChannels.h"

namespace orvel {

using ChannelRecord = Orvel::ChannelRecord;

// Decodes a channel payload of n bytes into a view; false when it is none.
inline bool decodeChannel(const uint8_t* p, size_t n, ChannelRecord& r) {
    return n <= 0x7FFFFFFF && Orvel::decodeChannelRecord(p, static_cast<int>(n), &r);
}

// What a channel record says besides its values.
struct ChannelHead {
    std::string_view name;
    std::string_view units;
    int32_t kind = Orvel::CHANNEL_INT32;
    double scale = 1.0;
    int64_t origin = 0;
    uint32_t count = 0;
};

// Whether the head can be encoded (and decodes back to itself); false with
// the reason.
bool validChannelHead(const ChannelHead& head, std::string* why);

// The payload's length for the head (its count of 4-byte values included).
inline size_t channelPayloadSize(const ChannelHead& head) {
    return Orvel::CHANNEL_HEAD_BYTES + head.name.size() + 1 + head.units.size() + Orvel::CHANNEL_TAIL_BYTES +
           4 * static_cast<size_t>(head.count);
}

// Writes the payload of a valid head and its count values (int32_t or float
// in the host's order) at p, channelPayloadSize(head) bytes; returns its end.
uint8_t* putChannelPayload(uint8_t* p, const ChannelHead& head, const void* values);

// Whether two heads name the same channel of a page: name, kind, units and
// scale (bit for bit).
bool sameChannel(const ChannelHead& a, const ChannelHead& b);

// The head of a decoded record.
inline ChannelHead headOf(const ChannelRecord& r) {
    ChannelHead h;
    h.name = std::string_view(r.name, static_cast<size_t>(r.nameLength));
    h.units = std::string_view(r.units, static_cast<size_t>(r.unitsLength));
    h.kind = r.kind;
    h.scale = r.scale;
    h.origin = r.origin;
    h.count = static_cast<uint32_t>(r.count);
    return h;
}

}  // namespace orvel

#endif
