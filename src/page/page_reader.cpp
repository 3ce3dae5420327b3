#include "page/page_reader.h"

#include <array>
#include <cstring>

#include "channels/channel_record.h"
#include "codec/byte_stream.h"
#include "codec/fixed_point.h"
#include "codec/output.h"
#include "codec/tags.h"
#include "page/failure_message.h"
#include "parser/hand_pull_parser.h"
#include "strokes/stroke_codec.h"
#include "strokes/stroke_kernels.h"

namespace orvel {

namespace {

// What the direct walk does with a record of each tag. kOther sends the
// document to the event walk.
enum class Step : uint8_t {
    kOther,
    kContainer,
    kShape,
    kPoints,
    kDrawIndex,
    kTransformIndex,
    kDrawTable,
    kTransformTable,
    kCounter,
    kInteger,
    kFloat,
    kByteArray,
    kRawBytes,
};

// The tags the direct walk takes, from the tag table. The global tables and
// counters only at the top level, where documents carry them; a tag the
// table has no plain kind for (rectangles, sources, proxies, candidates,
// offsets, stroke tags and the root's tag) is left to the event walk.
constexpr std::array<Step, 256> buildSteps(bool top) {
    std::array<Step, 256> s{};
    for (int t = 0; t < 256; ++t) {
        Step k = Step::kOther;
        switch (recordKind(t)) {
            case RecordKind::kContainer:
                if (t != kTagRoot) k = Step::kContainer;
                break;
            case RecordKind::kShape:
                k = Step::kShape;
                break;
            case RecordKind::kPoints:
                k = Step::kPoints;
                break;
            case RecordKind::kDrawAttribIndex:
                k = Step::kDrawIndex;
                break;
            case RecordKind::kTransformIndex:
                k = Step::kTransformIndex;
                break;
            case RecordKind::kDrawAttribTable:
                if (top) k = Step::kDrawTable;
                break;
            case RecordKind::kTransformTable:
                if (top) k = Step::kTransformTable;
                break;
            case RecordKind::kCounter:
                if (top) k = Step::kCounter;
                break;
            case RecordKind::kInteger:
                if (top || t >= kFirstLocalTag) k = Step::kInteger;
                break;
            case RecordKind::kFloat:
                k = Step::kFloat;
                break;
            case RecordKind::kByteArray:
                k = Step::kByteArray;
                break;
            case RecordKind::kRawBytes:
                k = Step::kRawBytes;
                break;
            default:
                break;
        }
        s[static_cast<size_t>(t)] = k;
    }
    return s;
}

constexpr std::array<Step, 256> kTopSteps = buildSteps(true);
constexpr std::array<Step, 256> kChildSteps = buildSteps(false);

// Deeper nesting than this goes to the event walk, which bounds it.
constexpr size_t kMaxDirectDepth = 4096;
// The most bytes a value's 32-bit length can count.
constexpr uint64_t kMaxValueBytes = 0x7FFFFFFF;
constexpr size_t kDrawEntryBytes = 8;
constexpr size_t kTransformEntryBytes = 24;

// A size prefix at p: the payload [p, *end) after it, inside [p, limit).
// framed and run are inlined wherever they are used: as calls, the pointers
// they take would keep the walk's locals in memory (WebAssembly's clang
// leaves them out of line).
[[gnu::always_inline]] inline bool framed(const uint8_t*& p, const uint8_t* limit, const uint8_t** end) {
    uint32_t size = 0;
    if (!decodeVarint<5>(p, limit, &size) || size > static_cast<uint64_t>(limit - p)) return false;
    *end = p + size;
    return true;
}

// A run record (after its tag byte): where its values start, their count and
// where it ends; false when it is not well formed.
[[gnu::always_inline]] inline bool run(const uint8_t* p, const uint8_t* limit, uint8_t marker, uint32_t width,
                                       const uint8_t** values, uint32_t* count, const uint8_t** end) {
    if (!framed(p, limit, end)) return false;
    if (!decodeVarint<5>(p, *end, count) || p >= *end || *p != marker) return false;
    ++p;
    if (static_cast<uint64_t>(*count) * width > static_cast<uint64_t>(*end - p)) return false;
    *values = p;
    return true;
}

// Runs shorter than this take the codec's short decoders, or, near the end
// of their container, the loops here: the same exact arithmetic (a 16-bit
// code times a power of two).
constexpr uint32_t kShortRun = 8;
static_assert(kShortRun <= kShortDecodeRun, "the codec's short decoders take every short run");

// The decoders of runs of kShortRun and more. A WebAssembly module built
// with SIMD always runs its SIMD variant (the widest it has), called
// directly: an indirect call there checks the table and the signature on
// every run.
#if defined(__wasm_simd128__)
inline void decodeLongPoints(const StrokeCodec&, const uint8_t* in, uint32_t n, float* xy) {
    decodePointsWasmSimd(in, n, xy);
}
inline void decodeLongPressure(const StrokeCodec&, const uint8_t* in, uint32_t n, float* z) {
    decodePressureWasmSimd(in, n, z);
}
#else
inline void decodeLongPoints(const StrokeCodec& codec, const uint8_t* in, uint32_t n, float* xy) {
    codec.decodePoints(in, n, xy);
}
inline void decodeLongPressure(const StrokeCodec& codec, const uint8_t* in, uint32_t n, float* z) {
    codec.decodePressure(in, n, z);
}
#endif

// With the codec's short decoder when the bytes before `end` reach far
// enough for its whole loads.
inline void decodeShortPoints(const StrokeCodec& codec, const uint8_t* in, uint32_t n, float* xy,
                              const uint8_t* end) {
    if (static_cast<size_t>(end - in) >= 2 * n + kShortPointsReach) {
        codec.decodeShortPoints(in, n, xy);
        return;
    }
    const uint8_t* ys = in + 2 * n;
    for (uint32_t i = 0; i < n; ++i) {
        xy[2 * i] = static_cast<float>(loadU16(in + 2 * i)) * kCoordUnit;
        xy[2 * i + 1] = static_cast<float>(loadU16(ys + 2 * i)) * kCoordUnit;
    }
}

inline void decodeShortPressure(const StrokeCodec& codec, const uint8_t* in, uint32_t n, float* z,
                                const uint8_t* end) {
    if (static_cast<size_t>(end - in) >= kShortPressureReach) {
        codec.decodeShortPressure(in, n, z);
        return;
    }
    for (uint32_t i = 0; i < n; ++i) z[i] = static_cast<float>(in[i]) * kFractionUnit;
}

// What the records of a container 92 are.
enum class GroupShape { kGroup, kOther, kUndecided };

// Shapes nested deeper than this inside a group leave it to the event walk.
constexpr size_t kMaxGroupShapes = 8;

// Reads the payload [p, end) of a container 92 as the event walk would see
// it (shapes transparent, a points record joined to the pressure or verbs
// after it) and tells whether it is a channel group; kUndecided for a
// record the direct walk does not take as it stands.
GroupShape matchGroup(const uint8_t* p, const uint8_t* end, Orvel::ChannelGroup& group) {
    struct Range {
        const uint8_t* p;
        const uint8_t* end;
    };
    Range outer[kMaxGroupShapes];
    size_t depth = 0;
    Range r{p, end};
    group.start();
    while (!group.failed()) {
        if (r.p >= r.end) {
            if (depth == 0) break;
            r = outer[--depth];
            continue;
        }
        const uint8_t tag = *r.p++;
        const uint8_t* limit = r.end;
        const uint8_t* next;
        switch (recordKind(tag)) {
            case RecordKind::kShape:
                if (!framed(r.p, limit, &next) || depth == kMaxGroupShapes) return GroupShape::kUndecided;
                outer[depth++] = Range{next, r.end};
                r.end = next;
                break;
            case RecordKind::kPoints: {
                const uint8_t* values;
                uint32_t n;
                if (!run(r.p, limit, kFixedPointMarker, 4, &values, &n, &next) || 8ull * n > kMaxValueBytes)
                    return GroupShape::kUndecided;
                if (next < limit && (*next == kTagPressure || *next == kTagVerbs)) {
                    uint32_t m;
                    bool pressure = *next == kTagPressure;
                    if (!run(next + 1, limit, pressure ? kFixedPointMarker : kRawMarker, 1, &values, &m,
                             &next) ||
                        (pressure && 4ull * m > kMaxValueBytes))
                        return GroupShape::kUndecided;
                }
                group.stroke(static_cast<int>(n));
                r.p = next;
                break;
            }
            default:
                if (tag != kChannelRecordTag) return GroupShape::kOther;
                if (!framed(r.p, limit, &next) || next == r.p || *r.p != kRawMarker)
                    return GroupShape::kUndecided;
                group.channel(r.p + 1, static_cast<int>(next - r.p - 1));
                r.p = next;
                break;
        }
    }
    return group.isGroup() ? GroupShape::kGroup : GroupShape::kOther;
}

}  // namespace

PageReader::PageReader() = default;
PageReader::~PageReader() = default;

int PageReader::read(const uint8_t* document, int32_t size, const uint8_t* images, int32_t imageSize,
                     const uint16_t* texts, int32_t textUnits, Walk walk) {
    message_.clear();
    offset_ = -1;
    offsetInImages_ = false;
    direct_ = walk == Walk::kDirect && walkDirect(document, size);
    if (direct_) {
        arrays_.resolve();
        return ORVEL_PAGE_OK;
    }
    int result = walkEvents(document, size, images, imageSize, texts, textUnits);
    if (result == ORVEL_PAGE_OK) {
        arrays_.resolve();
    } else {
        arrays_.clearAll();
    }
    return result;
}

bool PageReader::walkDirect(const uint8_t* document, int32_t size) {
    PageArrays& a = arrays_;
    a.start();
    const uint8_t* p = document;
    const uint8_t* docEnd = document + size;
    uint32_t bodyLength = 0;
    if (size < 1 || *p++ != kVersionByte || !decodeVarint<5>(p, docEnd, &bodyLength) ||
        bodyLength != static_cast<uint64_t>(docEnd - p))
        return false;
    // The global tables as the document has loaded them so far.
    const uint8_t* drawEntries = nullptr;
    uint32_t drawCount = 0;
    const uint8_t* transformEntries = nullptr;
    uint32_t transformCount = 0;

    const StrokeCodec& codec = chosenStrokeCodec();
    frames_.clear();
    frames_.push(Frame{p, docEnd, 0});
    while (!frames_.empty()) {
        Frame& f = frames_.back();
        if (f.p >= f.end) {
            frames_.pop();
            continue;
        }
        const bool top = frames_.size() == 1;
        const uint8_t tag = *f.p++;
        const uint8_t* limit = f.end;
        switch ((top ? kTopSteps : kChildSteps)[tag]) {
            case Step::kOther:
                return false;
            case Step::kContainer: {
                const uint8_t* end;
                if (!framed(f.p, limit, &end) || frames_.size() > kMaxDirectDepth) return false;
                const uint8_t* start = f.p;
                f.p = end;
                int32_t c = f.container;
                if (tag == kChannelGroupTag) {
                    GroupShape shape = matchGroup(start, end, group_);
                    if (shape == GroupShape::kUndecided) return false;
                    if (shape == GroupShape::kGroup && a.channels.fits(group_)) {
                        // Its stroke, next, belongs to the group's parent.
                        a.channels.add(a.tags.size(), group_);
                        frames_.push(Frame{start, end, c});
                        break;
                    }
                }
                c = a.openContainer(tag, c);
                frames_.push(Frame{start, end, c});  // f may have moved
                break;
            }
            case Step::kShape: {
                const uint8_t* end;
                if (!framed(f.p, limit, &end) || frames_.size() > kMaxDirectDepth) return false;
                const uint8_t* start = f.p;
                f.p = end;
                // A shape's records count as its container's; a shape at
                // the top level reports nothing, its records unread.
                if (!top) frames_.push(Frame{start, end, f.container});
                break;
            }
            case Step::kPoints: {
                const uint8_t* xy;
                uint32_t n;
                const uint8_t* end;
                if (!run(f.p, limit, kFixedPointMarker, 4, &xy, &n, &end) || 8ull * n > kMaxValueBytes)
                    return false;
                float* points = a.points.extend(2 * static_cast<size_t>(n));
                if (n < kShortRun) {
                    decodeShortPoints(codec, xy, n, points, limit);
                } else {
                    decodeLongPoints(codec, xy, n, points);
                }
                uint8_t strokeTag = tag;
                if (end < limit && (*end == kTagPressure || *end == kTagVerbs)) {
                    bool pressure = *end == kTagPressure;
                    const uint8_t* values;
                    uint32_t m;
                    if (!run(end + 1, limit, pressure ? kFixedPointMarker : kRawMarker, 1, &values, &m,
                             &end) ||
                        (pressure && 4ull * m > kMaxValueBytes))
                        return false;
                    if (pressure) {
                        float* z = a.pressure.extend(m);
                        if (m < kShortRun) {
                            decodeShortPressure(codec, values, m, z, limit);
                        } else {
                            decodeLongPressure(codec, values, m, z);
                        }
                        strokeTag = kTagTrack;
                    } else {
                        if (m != 0) std::memcpy(a.verbs.extend(m), values, m);
                        strokeTag = kTagOutline;
                    }
                }
                f.p = end;
                a.endStroke(strokeTag, f.container);
                break;
            }
            case Step::kDrawIndex: {
                uint32_t i = 0;
                if (!decodeVarint<5>(f.p, limit, &i) || i >= drawCount) return false;
                // At the top level the parser passes over an attribute record.
                if (!top) {
                    const uint8_t* e = drawEntries + kDrawEntryBytes * i;
                    uint8_t flags = e[7] & (ORVEL_PAGE_HAS_INT | ORVEL_PAGE_HAS_FRACTION);
                    a.seeAttributes(f.container, flags, static_cast<int32_t>(loadU32(e)),
                                    static_cast<float>(loadU16(e + 4)) * kFractionUnit);
                }
                break;
            }
            case Step::kTransformIndex: {
                uint32_t i = 0;
                if (!decodeVarint<5>(f.p, limit, &i) || i >= transformCount) return false;
                a.seeTransform(f.container, transformEntries + kTransformEntryBytes * i);
                break;
            }
            case Step::kDrawTable:
            case Step::kTransformTable: {
                const uint8_t* end;
                if (!framed(f.p, limit, &end)) return false;
                uint32_t bytes = static_cast<uint32_t>(end - f.p);
                if (bytes != 0) {
                    if (tag == kTagDrawAttribTable) {
                        drawEntries = f.p;
                        drawCount = bytes / kDrawEntryBytes;
                    } else {
                        transformEntries = f.p;
                        transformCount = bytes / kTransformEntryBytes;
                    }
                }
                f.p = end;
                break;
            }
            case Step::kCounter:
            case Step::kInteger: {
                uint32_t v;
                if (!decodeVarint<5>(f.p, limit, &v)) return false;
                break;
            }
            case Step::kFloat:
                if (limit - f.p < 4) return false;
                f.p += 4;
                break;
            case Step::kByteArray:
            case Step::kRawBytes: {
                const uint8_t* end;
                if (!framed(f.p, limit, &end)) return false;
                if (tag >= kByteArrayTags.first && (end == f.p || *f.p != kRawMarker)) return false;
                f.p = end;
                break;
            }
        }
    }
    return true;
}

int PageReader::walkEvents(const uint8_t* document, int32_t size, const uint8_t* images, int32_t imageSize,
                           const uint16_t* texts, int32_t textUnits) {
    PageArrays& a = arrays_;
    a.start();
    lines_.clear();
    LineCapture capture(lines_);
    if (!parser_) parser_ = std::make_unique<HandPullParser>(0);
    HandPullParser& parser = *parser_;
    parser.setInput(document, size, false);
    parser.setImageData(images, imageSize, false);
    parser.setTextData(texts, textUnits, false);
    FlatArray<int32_t>& open = open_;
    open.clear();
    open.push(0);
    bool rootSeen = false;
    int32_t candidate = -1;  // the container 92 that may be a channel group
    for (int event = parser.getEventType(); event != END_DOCUMENT; event = parser.next()) {
        switch (event) {
            case START_DOCUMENT:
                break;
            case START_TAG:
                if (!rootSeen) {
                    rootSeen = true;
                } else {
                    // A group holds no container: only the innermost 92 can be one.
                    int32_t c = a.openContainer(parser.getTag(), open.back());
                    open.push(c);
                    candidate = parser.getTag() == kChannelGroupTag ? c : -1;
                    if (candidate >= 0) group_.start();
                }
                break;
            case END_TAG:
                if (open.size() > 1) {
                    if (open.back() == candidate && group_.isGroup() && a.channels.fits(group_)) {
                        // A channel group: its stroke (the last) goes to its parent.
                        a.dropLastContainer();
                        a.strokeContainer.back() = open[open.size() - 2];
                        a.channels.add(a.tags.size() - 1, group_);
                    }
                    candidate = -1;
                    open.pop();
                }
                break;
            case VALUE: {
                if (candidate >= 0) group_.see(&parser);
                int32_t tag = parser.getTag();
                int32_t type = parser.getValueType();
                int32_t c = open.back();
                if (tag == kTagTrack || tag == kTagOutline) {
                    const ::PathData* r = Orvel::readPathData(&parser);
                    if (r == nullptr) break;
                    size_t n = static_cast<size_t>(r->nPointValues / 2) * 2;
                    if (n != 0) std::memcpy(a.points.extend(n), r->pPoints, n * sizeof(float));
                    size_t m = static_cast<size_t>(r->nPressure);
                    if (m != 0) std::memcpy(a.pressure.extend(m), r->pPressure, m * sizeof(float));
                    size_t v = static_cast<size_t>(r->nVerbs);
                    if (v != 0) std::memcpy(a.verbs.extend(v), r->pVerbs, v);
                    a.endStroke(static_cast<uint8_t>(tag), c);
                } else if ((tag == kTagPoints || tag == kTagLocalPoints) && type == VALUE_BYTES) {
                    size_t n = static_cast<size_t>(parser.getBytesLength() / 8) * 2;
                    if (n != 0) std::memcpy(a.points.extend(n), parser.getBytes(), n * sizeof(float));
                    a.endStroke(static_cast<uint8_t>(tag), c);
                } else if (tag == kTagTransformIndex && type == VALUE_BYTES &&
                           parser.getBytesLength() == 36) {
                    a.seeTransform(c, parser.getBytes());
                } else if (tag == kTagDrawAttribInt && type == VALUE_INT) {
                    a.seeAttributes(c, ORVEL_PAGE_HAS_INT, parser.getInt(), 0.0f);
                } else if (tag == kTagDrawAttribFraction && type == VALUE_FLOAT) {
                    a.seeAttributes(c, ORVEL_PAGE_HAS_FRACTION, 0, parser.getFloat());
                }
                break;
            }
            default: {  // ERROR
                takeMessage();
                const uint8_t* at = parser.errorPoint();
                if (size == 0) {
                    offset_ = 0;
                } else if (at != nullptr && document != nullptr && at >= document && at <= document + size) {
                    offset_ = at - document;
                } else if (at != nullptr && images != nullptr && at >= images && at <= images + imageSize) {
                    offset_ = at - images;
                    offsetInImages_ = true;
                }
                open.clear();
                return ORVEL_PAGE_DAMAGED;
            }
        }
    }
    open.clear();
    return ORVEL_PAGE_OK;
}

void PageReader::takeMessage() { message_ = failureMessage(lines_); }

}  // namespace orvel
