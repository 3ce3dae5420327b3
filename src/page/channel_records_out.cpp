/*
 * Validates a caller's channel arrays against a page, then sizes and writes the channel records of
 * one stroke at a time. check has to run first: it caches the string lengths but keeps only a
 * pointer to the caller's array, so the names, offsets and values must stay alive and unchanged
 * until the last write. A refusal leaves count_ at 0, and the other methods then see no channels.
 * bytes and put skip the same empty ranges and build their heads through headFor, which keeps the
 * room asked for equal to the bytes written.
 */
#include "page/channel_records_out.h"

#include <cstring>
#include <string_view>

#include "codec/byte_stream.h"
#include "codec/tags.h"

namespace orvel {

namespace {

// The length of a NUL-terminated string, reading at most limit + 1 bytes;
// limit + 1 when it is longer than limit.
size_t boundedLength(const char* s, size_t limit) {
    // With limit 3, "abcdef" gives 4: the caller learns it is too long without the scan going on
    // to the NUL.
    size_t n = 0;
    while (n <= limit && s[n] != '\0') ++n;
    return n;
}

std::string channelName(size_t c) { return "channel " + std::to_string(c); }

}  // namespace

bool ChannelRecordsOut::check(const OrvelPage& page, const OrvelPageChannels* channels, std::string& why) {
    // Reset before the early returns, so that a page without channels does not inherit those of
    // the page checked before it.
    channels_ = nullptr;
    count_ = 0;
    if (channels == nullptr || channels->channelCount == 0) return true;
    if (channels->structSize < static_cast<int64_t>(sizeof(OrvelPageChannels)))
        return why = "channels: structSize is below sizeof(OrvelPageChannels)", false;
    if (channels->channelCount < 0 || static_cast<uint64_t>(channels->channelCount) > kMaxChannels)
        return why = "channels: channelCount is negative or above ORVEL_PAGE_MAX_CHANNELS (32)", false;
    if (channels->channels == nullptr) return why = "channels: the array is null", false;
    channels_ = channels->channels;
    size_t n = static_cast<size_t>(channels->channelCount);
    nameLength_.clear();
    unitsLength_.clear();
    sharesName_.clear();
    nameLength_.extend(n);
    unitsLength_.extend(n);
    // extend leaves values unset. The lengths are filled by checkChannel before they are read, but
    // the loop below reads these flags first, so they must start at 0.
    std::memset(sharesName_.extend(n), 0, n);
    size_t strokes = static_cast<size_t>(page.strokeCount);
    for (size_t c = 0; c < n; ++c) {
        if (!checkChannel(c, strokes, page.pointOffsets, why)) return false;
    }
    count_ = n;
    // Two channels of one name on one stroke would not read back as a group.
    for (size_t c = 0; c < n; ++c) {
        // Marks a channel whose name an earlier one has, whatever its units or kind. Lengths are
        // compared first, so memcmp stays inside both names.
        for (size_t d = 0; d < c && sharesName_[c] == 0; ++d) {
            if (nameLength_[c] == nameLength_[d] &&
                std::memcmp(channels_[c].name, channels_[d].name, nameLength_[c]) == 0)
                sharesName_[c] = 1;
        }
        // A name met for the first time cannot clash, which spares most pages the scan over
        // strokes.
        if (sharesName_[c] == 0) continue;
        const int64_t* oc = channels_[c].offsets;
        for (size_t s = 0; s < strokes; ++s) {
            // Sharing a name is allowed while no stroke has values in both channels: one filled on
            // stroke 0 and the other on stroke 1 pass, but both filled on stroke 1 are refused.
            if (oc[s + 1] == oc[s]) continue;
            for (size_t d = 0; d < c; ++d) {
                const int64_t* od = channels_[d].offsets;
                if (od[s + 1] != od[s] && nameLength_[c] == nameLength_[d] &&
                    std::memcmp(channels_[c].name, channels_[d].name, nameLength_[c]) == 0) {
                    count_ = 0;
                    return why = "stroke " + std::to_string(s) + ": channels " + std::to_string(d) + " and " +
                                 std::to_string(c) + " have the same name",
                           false;
                }
            }
        }
    }
    return true;
}

// Checks one channel and stores its string lengths; channels_ and the two length arrays must be
// set up already. pointOffsets is read up to index strokes, as are the channel's own offsets.
bool ChannelRecordsOut::checkChannel(size_t c, size_t strokes, const int64_t* pointOffsets,
                                     std::string& why) {
    const OrvelPageChannel& ch = channels_[c];
    if (ch.name == nullptr || ch.units == nullptr || ch.offsets == nullptr)
        return why = channelName(c) + ": name, units or offsets is null", false;
    size_t nameLength = boundedLength(ch.name, kMaxChannelName);
    size_t unitsLength = boundedLength(ch.units, kMaxChannelUnits);
    ChannelHead head;
    head.name = std::string_view(ch.name, nameLength);
    head.units = std::string_view(ch.units, unitsLength);
    head.kind = ch.kind;
    head.scale = ch.scale;
    if (!validChannelHead(head, &why)) return why = channelName(c) + ": " + why, false;
    // The lengths are stored as single bytes, so the limits on names and units must stay at or
    // below 255.
    nameLength_[c] = static_cast<uint8_t>(nameLength);
    unitsLength_[c] = static_cast<uint8_t>(unitsLength);
    const int64_t* o = ch.offsets;
    if (o[0] != 0) return why = channelName(c) + ": offsets do not start at 0", false;
    for (size_t s = 0; s < strokes; ++s) {
        // A stroke has either no values or one per point. With point offsets 0, 3, 5, channel
        // offsets 0, 0, 2 pass, while 0, 1, 3 fail at stroke 0, where 1 is neither 0 nor 3.
        int64_t k = o[s + 1] - o[s];
        if (k != 0 && k != pointOffsets[s + 1] - pointOffsets[s])
            return why = channelName(c) + ": stroke " + std::to_string(s) +
                         " has a range that is neither empty nor its point count",
                   false;
        if (ch.kind == kChannelFloat32 && k != 0 && ch.origins != nullptr && ch.origins[s] != 0)
            return why =
                       channelName(c) + ": stroke " + std::to_string(s) + " has an origin (float32 has none)",
                   false;
    }
    // As offsets start at 0, the last one is the total; values may be null only when that total is
    // 0.
    if (o[strokes] != 0 && ch.values == nullptr) return why = channelName(c) + ": values is null", false;
    return true;
}

bool ChannelRecordsOut::any(size_t s) const {
    for (size_t c = 0; c < count_; ++c) {
        if (channels_[c].offsets[s + 1] != channels_[c].offsets[s]) return true;
    }
    return false;
}

// The head views the caller's strings through the cached lengths, so nothing is copied or measured
// again per stroke.
ChannelHead ChannelRecordsOut::headFor(size_t c, size_t s) const {
    const OrvelPageChannel& ch = channels_[c];
    ChannelHead head;
    head.name = std::string_view(ch.name, nameLength_[c]);
    head.units = std::string_view(ch.units, unitsLength_[c]);
    head.kind = ch.kind;
    head.scale = ch.scale;
    head.origin = ch.origins != nullptr ? ch.origins[s] : 0;
    head.count = static_cast<uint32_t>(ch.offsets[s + 1] - ch.offsets[s]);
    return head;
}

size_t ChannelRecordsOut::bytes(size_t s) const {
    size_t total = 0;
    for (size_t c = 0; c < count_; ++c) {
        if (channels_[c].offsets[s + 1] == channels_[c].offsets[s]) continue;
        // The extra byte is the raw marker, which the record's length counts. A payload of 20
        // bytes gives length 21, a one-byte varint, and 1 + 1 + 21 = 23 bytes in all.
        size_t payload = channelPayloadSize(headFor(c, s)) + 1;
        total += 1 + static_cast<size_t>(varintLength(static_cast<uint32_t>(payload))) + payload;
    }
    return total;
}

uint8_t* ChannelRecordsOut::put(size_t s, uint8_t* p) const {
    for (size_t c = 0; c < count_; ++c) {
        const OrvelPageChannel& ch = channels_[c];
        // Must skip exactly what bytes skips, or the records would not fill the room reserved for
        // them.
        if (ch.offsets[s + 1] == ch.offsets[s]) continue;
        ChannelHead head = headFor(c, s);
        *p++ = static_cast<uint8_t>(kChannelRecordTag);
        p += putVarintExact(p, static_cast<uint32_t>(channelPayloadSize(head) + 1));
        *p++ = kRawMarker;
        // Offsets count values of 4 bytes, whichever the kind: offset 10 starts at byte 40.
        const uint8_t* values =
            static_cast<const uint8_t*>(ch.values) + 4 * static_cast<size_t>(ch.offsets[s]);
        p = putChannelPayload(p, head, values);
    }
    return p;
}

}  // namespace orvel
