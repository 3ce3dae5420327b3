// The tag catalogue: every tag, tag range and marker byte of the format by
// name, and one table that says for each of the 256 tag values what kind of
// record it starts, which node class reads it and whether it belongs to the
// global section. The library's catalogue (context/catalogue.cpp), the tool
// and the benchmarks all read this table; docs/format.md's tag map shows it.
#ifndef ORVEL_CODEC_TAGS_H
#define ORVEL_CODEC_TAGS_H

#include <array>
#include <cstddef>
#include <cstdint>

#include "Orvel.h"
#include "OrvelChannels.h"

namespace orvel {

// Tags with a meaning of their own. Tags that only pick a value or container
// class (62, 63, 64, 65, 71, 73, 74, 75, 76, 79, 80 and the ranges below)
// are described by the table alone.
enum Tag : int32_t {
    kTagRect = 2,  // the global rectangle
    kTagDrawAttribTable = 3,
    kTagTransformTable = 4,
    kTagPathDataCount = 5,
    kTagVerbsCount = 6,
    kTagPointCount = 7,
    kTagPressureCount = 8,
    kTagGlobalInteger = 9,
    kTagDrawAttribIndex = 48,
    kTagTransformIndex = 49,
    kTagPoints = 50,
    kTagPressure = 51,  // joined to the points record before it, else a container
    kTagVerbs = 52,     // likewise
    kTagOldTextSource = 53,
    kTagLocalRect = 54,
    kTagOldImageSource = 55,
    kTagShape = 56,
    kTagOffsetsRun = 66,
    kTagLocalPoints = 67,
    kTagOffsetTable = 68,
    kTagImageSource = 69,
    kTagTextSource = 70,
    kTagCandidate = 72,
    kTagImageValue = 77,  // the VALUE event of an image source
    kTagTextValue = 78,   // the VALUE event of a text source
    kTagDrawAttribFraction = 81,
    kTagDrawAttribInt = 82,
    kTagOutline = Orvel::TAG_OUTLINE,
    kTagTrack = Orvel::TAG_TRACK,
    kTagRoot = Orvel::ROOT_TAG,
    kTagProxy = 127,
    // Channels, a convention of this library on top of the format: a
    // container of this tag holding one stroke and then its channel records
    // (byte arrays of kChannelRecordTag) carries the stroke's per-point
    // channels; to every reader of the format they are an ordinary
    // container and byte arrays (src/channels/).
    kChannelGroupTag = Orvel::CHANNEL_GROUP_TAG,
    kChannelRecordTag = Orvel::CHANNEL_RECORD_TAG,
};
static_assert(kTagOutline == 83 && kTagTrack == 84 && kTagRoot == 85, "the public tags");

struct TagRange {
    int32_t first;
    int32_t last;
    constexpr bool holds(int32_t t) const { return t >= first && t <= last; }
};

// Tags below this one are read by the context's global members only.
constexpr int32_t kFirstLocalTag = 10;
// Generic containers (besides 51, 52, 71 and the root's 85).
constexpr TagRange kLowContainerTags{10, 47};
constexpr TagRange kMidContainerTags{57, 61};
constexpr TagRange kHighContainerTags{86, 95};
// Tags whose node is embedded or created per record (the rest are ranges).
constexpr TagRange kRecordTags{kFirstLocalTag, 95};
// Integer, float and byte-array tags: one embedded node serves each range.
constexpr TagRange kIntegerTags{96, 111};
constexpr TagRange kFloatTags{112, 126};
constexpr TagRange kByteArrayTags{128, 255};
static_assert(kHighContainerTags.holds(kChannelGroupTag) && kByteArrayTags.holds(kChannelRecordTag),
              "a channel group is a plain container, a channel record a byte array");

// Channel records (OrvelChannels.h has their layout).
constexpr uint8_t kChannelMagic[2] = {0x4F, 0x43};
constexpr uint8_t kChannelLayoutVersion = Orvel::CHANNEL_LAYOUT_VERSION;
constexpr int32_t kChannelInt32 = Orvel::CHANNEL_INT32;
constexpr int32_t kChannelFloat32 = Orvel::CHANNEL_FLOAT32;
constexpr size_t kMaxChannelName = Orvel::CHANNEL_MAX_NAME;
constexpr size_t kMaxChannelUnits = Orvel::CHANNEL_MAX_UNITS;
// Channel records in one group, and distinct channels of a bulk page.
constexpr size_t kMaxChannels = Orvel::CHANNEL_MAX_COUNT;
constexpr size_t kChannelHeadBytes = Orvel::CHANNEL_HEAD_BYTES;  // magic, version, kind, name length
constexpr size_t kChannelTailBytes = Orvel::CHANNEL_TAIL_BYTES;  // scale, origin, count

// Which embedded value node serves a tag: the integer, float and byte-array
// tags (every tag beyond one byte is a byte-array tag), or none.
enum class ValueRange : uint8_t { kNone, kInteger, kFloat, kByteArray };
constexpr ValueRange valueRange(uint32_t t) {
    if (t < static_cast<uint32_t>(kIntegerTags.first) || t == static_cast<uint32_t>(kTagProxy))
        return ValueRange::kNone;
    if (t <= static_cast<uint32_t>(kIntegerTags.last)) return ValueRange::kInteger;
    if (t <= static_cast<uint32_t>(kFloatTags.last)) return ValueRange::kFloat;
    return ValueRange::kByteArray;
}

// Marker bytes inside payloads.
constexpr uint8_t kVersionByte = 0x00;       // the document's first byte
constexpr uint8_t kFixedPointMarker = 0x40;  // points and pressure runs
constexpr uint8_t kRawMarker = 0x00;         // verbs runs, offsets runs, byte arrays

// What a record of a tag is.
enum class RecordKind : uint8_t {
    kNone,  // no node: a reader reports an error
    kRect,
    kDrawAttribTable,
    kTransformTable,
    kCounter,
    kInteger,
    kFloat,
    kContainer,
    kShape,
    kCandidate,
    kDrawAttribIndex,
    kTransformIndex,
    kPoints,
    kOldTextSource,
    kOldImageSource,
    kImageSource,
    kTextSource,
    kOffsetsRun,
    kOffsetTable,
    kRawBytes,
    kStroke,  // track or outline
    kProxy,
    kByteArray,
};

// Where a record of the tag goes when it is written.
enum class Section : uint8_t {
    kLocal,
    kGlobal,
    kGlobalAtTop,  // global at the top level, local inside a container
};

struct TagInfo {
    RecordKind kind = RecordKind::kNone;
    Section section = Section::kLocal;
    const char* node = "none";       // the reading node's class
    const char* nodeAtTop = "none";  // the same at the top level

    constexpr const char* className(bool atTop) const { return atTop ? nodeAtTop : node; }
    constexpr bool globalAt(bool atTop) const {
        return section == Section::kGlobal || (atTop && section == Section::kGlobalAtTop);
    }
};

namespace tag_table_detail {

constexpr TagInfo info(RecordKind kind, const char* node, Section section = Section::kLocal) {
    return TagInfo{kind, section, node, node};
}

constexpr void fill(std::array<TagInfo, 256>& t, TagRange r, const TagInfo& i) {
    for (int32_t k = r.first; k <= r.last; ++k) t[static_cast<size_t>(k)] = i;
}

constexpr std::array<TagInfo, 256> build() {
    using K = RecordKind;
    constexpr Section G = Section::kGlobal;
    std::array<TagInfo, 256> t{};
    fill(t, {kFirstLocalTag, 127}, info(K::kContainer, "Trunk"));
    t[kTagRect] = info(K::kRect, "SVGRect", G);
    t[kTagDrawAttribTable] = info(K::kDrawAttribTable, "DrawAttribTable", G);
    t[kTagTransformTable] = info(K::kTransformTable, "TransformTable", G);
    t[kTagPathDataCount] = info(K::kCounter, "PathDataCount", G);
    t[kTagVerbsCount] = info(K::kCounter, "VerbsCount", G);
    t[kTagPointCount] = info(K::kCounter, "PointCount", G);
    t[kTagPressureCount] = info(K::kCounter, "PressureCount", G);
    t[kTagGlobalInteger] = info(K::kInteger, "LongNodeGlobal", G);
    t[kTagDrawAttribIndex] = info(K::kDrawAttribIndex, "DrawAttribIndex");
    t[kTagTransformIndex] = info(K::kTransformIndex, "TransformIndex");
    t[kTagPoints] = info(K::kPoints, "Points");
    t[kTagOldTextSource] = info(K::kOldTextSource, "TextSourceOld");
    t[kTagLocalRect] = info(K::kRect, "Rect124");
    t[kTagOldImageSource] = info(K::kOldImageSource, "ImageSourceOld");
    t[kTagShape] = info(K::kShape, "TrunkShape");
    for (int32_t k : {62, 64, 65, 76}) t[static_cast<size_t>(k)] = info(K::kFloat, "FloatNode");
    t[63] = info(K::kInteger, "LongNode");
    t[kTagOffsetsRun] = info(K::kOffsetsRun, "Offsets");
    t[kTagLocalPoints] = info(K::kPoints, "Points");
    t[kTagOffsetTable] = info(K::kOffsetTable, "OffsetTable", G);
    t[kTagImageSource] = t[kTagImageValue] = info(K::kImageSource, "ImageSource");
    t[kTagTextSource] = t[kTagTextValue] = info(K::kTextSource, "TextSource");
    t[kTagCandidate] = info(K::kCandidate, "TrunkCandidate");
    t[73] = t[74] = info(K::kRawBytes, "VoidNode");
    t[75] = info(K::kInteger, "LongNodeGlobal", G);
    fill(t, {79, kTagDrawAttribInt}, info(K::kDrawAttribIndex, "DrawAttribIndex"));
    t[kTagOutline] = info(K::kStroke, "Outline");
    t[kTagTrack] = info(K::kStroke, "Track");
    fill(t, kIntegerTags, TagInfo{K::kInteger, Section::kGlobalAtTop, "LongNode", "LongNodeGlobal"});
    fill(t, kFloatTags, TagInfo{K::kFloat, Section::kGlobalAtTop, "FloatNode", "FloatNodeGlobal"});
    t[kTagProxy] = info(K::kProxy, "ProxyLatency");
    fill(t, kByteArrayTags, info(K::kByteArray, "ArrayNode"));
    return t;
}

}  // namespace tag_table_detail

inline constexpr std::array<TagInfo, 256> kTagTable = tag_table_detail::build();

// What the table says of a tag value (tags beyond one byte read as byte arrays).
constexpr const TagInfo& tagInfo(int32_t tag) {
    if (tag < 0 || tag > 255) return kTagTable[kByteArrayTags.first];
    return kTagTable[static_cast<size_t>(tag)];
}
constexpr RecordKind recordKind(int32_t tag) { return tagInfo(tag).kind; }

// Whether a record of the tag is read back under the tag's own kind. A tag
// beyond one byte (or negative) is a byte-array tag written as its low 8
// bits, which name another kind unless they are a byte-array tag too.
constexpr bool writtenAsItself(int32_t tag) {
    return (tag >= 0 && tag <= 255) ||
           kByteArrayTags.holds(static_cast<int32_t>(static_cast<uint32_t>(tag) & 0xFF));
}

// Whether the records written while a node of the kind is open are read
// back: a container holds them in its payload, a source passes them through
// into its parent. Every other record is a leaf, with nothing inside it.
constexpr bool holdsRecords(RecordKind k) {
    switch (k) {
        case RecordKind::kContainer:
        case RecordKind::kShape:
        case RecordKind::kCandidate:
        case RecordKind::kImageSource:
        case RecordKind::kTextSource:
        case RecordKind::kOldImageSource:
        case RecordKind::kOldTextSource:
            return true;
        default:
            return false;
    }
}

// Whether an integer given under the tag makes a record that reads back: the
// integer tags, the draw-attribute integer, the counters at the top level
// (where they go to the global section, the only place a reader takes them
// from) and the stroke tags (whose node takes a stroke's address on the
// builds where an int holds one, and refuses it on the others). A record of
// any other kind is no integer: one written there would be read as a size, a
// float or an index and take the records after it along.
constexpr bool takesInteger(int32_t tag, bool atTop) {
    switch (recordKind(tag)) {
        case RecordKind::kInteger:
        case RecordKind::kStroke:
            return true;
        case RecordKind::kCounter:
            return atTop;
        case RecordKind::kDrawAttribIndex:
            return tag == kTagDrawAttribInt;
        default:
            return false;
    }
}

}  // namespace orvel

#endif
