// OrvelChannels: reading bare points and per-point channels through the pull
// parser. Header-only helpers beside Orvel.h (C++11, the standard library
// only); nothing here crosses the library's ABI.
//
// Bare points. A points record without pressure or verbs (tag 50 or 67, what
// `orvel from-inkml` writes for a trace without pressure) is reported as a
// VALUE of that tag with VALUE_BYTES: getBytes() points at the decoded floats
// x0, y0, x1, y1, ... (aligned for float, in the context's pool, valid as the
// values of readPathData are) and getBytesLength() is 8 per point.
// readBarePoints gives them.
//
// Channels (a convention of Orvel on top of the format; docs/format.md,
// "Channels"). A stroke's channels beyond x, y and pressure (time T, tilt
// OTx/OTy, azimuth OA, elevation OE, width W, ...) are written inside a
// container of tag CHANNEL_GROUP_TAG (92) holding, in this order and nothing
// else, the stroke's own records (a track, an outline or bare points) and
// then one channel record per channel: a byte array of tag
// CHANNEL_RECORD_TAG (224). To every reader of the format these are an
// ordinary container and byte arrays. The group carries no draw attributes
// or transform: its stroke is under what the group's parent gives. Through
// the pull parser a group reads as
//
//     START_TAG 92, VALUE 84 / 83 / 50 / 67 (the stroke),
//     VALUE 224 (one per channel), ..., END_TAG 92
//
// and it is a channel group when it is exactly that: one stroke first, then
// 1 to CHANNEL_MAX_COUNT channel records, each valid (decodeChannelRecord),
// each with the stroke's point count, their names distinct. A container 92 of
// any other shape is an ordinary container. ChannelGroup checks this as the
// events come.
//
// Channel record payload (the bytes getBytes() gives), little-endian:
//   2  magic 4F 43 ("OC")          1  layout version, 1
//   1  kind: CHANNEL_INT32 or CHANNEL_FLOAT32
//   1 + n  name length n (1 to 63), then n bytes of UTF-8 (no NUL)
//   1 + u  units length u (0 to 31), then u bytes of UTF-8 (no NUL)
//   8  f64 scale, finite and > 0   8  i64 origin (0 for float32)
//   4  u32 count, the stroke's point count
//   4 x count  the values, int32 or float32
// and nothing after them. A value means (origin + raw) x scale in `units`.
#ifndef ORVEL_CHANNELS_H
#define ORVEL_CHANNELS_H

#include <string.h>

#include "Orvel.h"

namespace Orvel {

const int TAG_POINTS = 50;
const int TAG_LOCAL_POINTS = 67;
const int CHANNEL_GROUP_TAG = 92;
const int CHANNEL_RECORD_TAG = 224;
const int CHANNEL_INT32 = 1;
const int CHANNEL_FLOAT32 = 2;
const int CHANNEL_LAYOUT_VERSION = 1;
const int CHANNEL_MAX_NAME = 63;
const int CHANNEL_MAX_UNITS = 31;
// The most channel records a group holds (and the most distinct channels a
// page of OrvelPage.h gives).
const int CHANNEL_MAX_COUNT = 32;
// Bytes of a channel payload before its name, between name and units, and
// after the units up to the values.
const int CHANNEL_HEAD_BYTES = 5;
const int CHANNEL_TAIL_BYTES = 20;

// The points of a bare points value.
struct PointsValue {
    const float* xy;  // x0, y0, x1, y1, ...
    int count;        // points
};

// The bare points of the current event: true for a VALUE of tag 50 or 67 with
// bytes, false (and *out empty) otherwise.
inline bool readBarePoints(PullParser* parser, PointsValue* out) {
    out->xy = 0;
    out->count = 0;
    int tag = parser->getTag();
    if ((tag != TAG_POINTS && tag != TAG_LOCAL_POINTS) || parser->getEventType() != VALUE ||
        parser->getValueType() != VALUE_BYTES || parser->getBytesLength() < 0) {
        return false;
    }
    out->count = parser->getBytesLength() / 8;
    out->xy = out->count != 0 ? reinterpret_cast<const float*>(parser->getBytes()) : 0;
    return true;
}

namespace channel_detail {

inline unsigned long long loadLE(const unsigned char* p, int bytes) {
    unsigned long long v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// Whether [p, p + n) is UTF-8 without NUL, overlong forms or surrogates.
inline bool validText(const unsigned char* p, int n) {
    int i = 0;
    while (i < n) {
        unsigned char c = p[i];
        if (c == 0) return false;
        if (c < 0x80) {
            ++i;
            continue;
        }
        int more;
        unsigned long cp;
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1, cp = c & 0x1Fu;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2, cp = c & 0x0Fu;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3, cp = c & 0x07u;
        } else {
            return false;
        }
        if (n - i - 1 < more) return false;
        for (int k = 1; k <= more; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[i + k] & 0x3Fu);
        }
        if ((more == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (more == 3 && (cp < 0x10000 || cp > 0x10FFFF))) {
            return false;
        }
        i += more + 1;
    }
    return true;
}

}  // namespace channel_detail

// A decoded channel record: views into the payload, nothing copied.
struct ChannelRecord {
    const char* name;  // nameLength bytes of UTF-8, not terminated
    int nameLength;
    const char* units;  // unitsLength bytes, not terminated
    int unitsLength;
    int kind;  // CHANNEL_INT32 or CHANNEL_FLOAT32
    double scale;
    long long origin;
    int count;                    // values, one per point
    const unsigned char* values;  // 4 x count bytes, little-endian, any alignment

    int intAt(int i) const {
        unsigned long long u = channel_detail::loadLE(values + 4 * i, 4);
        int v;
        unsigned int w = static_cast<unsigned int>(u);
        memcpy(&v, &w, sizeof v);
        return v;
    }
    float floatAt(int i) const {
        unsigned int w = static_cast<unsigned int>(channel_detail::loadLE(values + 4 * i, 4));
        float v;
        memcpy(&v, &w, sizeof v);
        return v;
    }
    // Value i in `units`: (origin + raw) x scale.
    double valueAt(int i) const {
        if (kind == CHANNEL_FLOAT32) return static_cast<double>(floatAt(i)) * scale;
        return (static_cast<double>(origin) + static_cast<double>(intAt(i))) * scale;
    }
    bool sameName(const ChannelRecord& o) const {
        return nameLength == o.nameLength && memcmp(name, o.name, static_cast<size_t>(nameLength)) == 0;
    }
};

// Decodes a channel payload of `length` bytes; false (*out unspecified) when
// it is not one, exactly as laid out above. Reads nothing beyond `length`.
inline bool decodeChannelRecord(const unsigned char* p, int length, ChannelRecord* out) {
    if (p == 0 || length < CHANNEL_HEAD_BYTES + 1 + 1 + CHANNEL_TAIL_BYTES) return false;
    if (p[0] != 0x4F || p[1] != 0x43 || p[2] != CHANNEL_LAYOUT_VERSION) return false;
    int kind = p[3];
    if (kind != CHANNEL_INT32 && kind != CHANNEL_FLOAT32) return false;
    int n = p[4];
    if (n < 1 || n > CHANNEL_MAX_NAME) return false;
    // Head, name, the units' length, then at least the tail.
    int at = CHANNEL_HEAD_BYTES + n;
    if (length - at < 1 + CHANNEL_TAIL_BYTES) return false;
    int u = p[at];
    if (u > CHANNEL_MAX_UNITS || length - at - 1 - u < CHANNEL_TAIL_BYTES) return false;
    const unsigned char* tail = p + at + 1 + u;
    unsigned long long scaleBits = channel_detail::loadLE(tail, 8);
    double scale;
    memcpy(&scale, &scaleBits, sizeof scale);
    if (!(scale > 0) || scale - scale != 0) return false;  // NaN, zero, negative, infinite
    unsigned long long originBits = channel_detail::loadLE(tail + 8, 8);
    long long origin;
    memcpy(&origin, &originBits, sizeof origin);
    if (kind == CHANNEL_FLOAT32 && origin != 0) return false;
    unsigned long long count = channel_detail::loadLE(tail + 16, 4);
    unsigned long long room = static_cast<unsigned long long>(length - (at + 1 + u + CHANNEL_TAIL_BYTES));
    if (count * 4 != room) return false;
    if (!channel_detail::validText(p + CHANNEL_HEAD_BYTES, n) || !channel_detail::validText(p + at + 1, u))
        return false;
    out->name = reinterpret_cast<const char*>(p + CHANNEL_HEAD_BYTES);
    out->nameLength = n;
    out->units = reinterpret_cast<const char*>(p + at + 1);
    out->unitsLength = u;
    out->kind = kind;
    out->scale = scale;
    out->origin = origin;
    out->count = static_cast<int>(count);
    out->values = tail + CHANNEL_TAIL_BYTES;
    return true;
}

// The channel record of the current event: true for a VALUE of tag 224 whose
// bytes decode; false otherwise (an ordinary byte array).
inline bool readChannelRecord(PullParser* parser, ChannelRecord* out) {
    if (parser->getTag() != CHANNEL_RECORD_TAG || parser->getEventType() != VALUE ||
        parser->getValueType() != VALUE_BYTES) {
        return false;
    }
    return decodeChannelRecord(parser->getBytes(), parser->getBytesLength(), out);
}

// Tells whether a container 92 is a channel group, from the events inside
// it. Call start() at its START_TAG; stroke(), channel() or other() for each
// event until its END_TAG (other() for anything else, nested containers'
// events included); then isGroup(). The records stay views into the
// parser's buffers. No allocation.
class ChannelGroup {
public:
    ChannelGroup() : state_(kClosed), points_(0), count_(0) {}

    void start() {
        state_ = kWantStroke;
        points_ = 0;
        count_ = 0;
    }
    // The group's stroke, of `pointCount` points.
    void stroke(int pointCount) {
        if (state_ != kWantStroke) {
            state_ = kNotGroup;
            return;
        }
        points_ = pointCount;
        state_ = kWantChannels;
    }
    // A byte array of tag 224 inside the group.
    void channel(const unsigned char* bytes, int length) {
        ChannelRecord r;
        if (state_ != kWantChannels || count_ == CHANNEL_MAX_COUNT ||
            !decodeChannelRecord(bytes, length, &r) || r.count != points_) {
            state_ = kNotGroup;
            return;
        }
        for (int i = 0; i < count_; ++i) {
            if (records_[i].sameName(r)) {
                state_ = kNotGroup;
                return;
            }
        }
        records_[count_++] = r;
    }
    void other() { state_ = kNotGroup; }
    // Feeds the parser's current event (a VALUE, or any other event inside
    // the group): the stroke, a channel record, or something else.
    void see(PullParser* parser) {
        PointsValue bare;
        const PathData* path = readPathData(parser);
        if (path != 0) {
            stroke(path->nPointValues / 2);
        } else if (readBarePoints(parser, &bare)) {
            stroke(bare.count);
        } else if (parser->getTag() == CHANNEL_RECORD_TAG && parser->getEventType() == VALUE &&
                   parser->getValueType() == VALUE_BYTES) {
            channel(parser->getBytes(), parser->getBytesLength());
        } else {
            other();
        }
    }

    bool isGroup() const { return state_ == kWantChannels && count_ > 0; }
    // Whether nothing that comes can make it a group any more.
    bool failed() const { return state_ == kNotGroup; }
    int pointCount() const { return points_; }
    int channelCount() const { return count_; }
    const ChannelRecord& channelAt(int i) const { return records_[i]; }

private:
    enum State { kClosed, kWantStroke, kWantChannels, kNotGroup };
    State state_;
    int points_;
    int count_;
    ChannelRecord records_[CHANNEL_MAX_COUNT];
};

}  // namespace Orvel

#endif  // ORVEL_CHANNELS_H
