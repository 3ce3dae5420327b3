/*
 * Turns a page of flat arrays into one document, built in a single buffer. A write checks the
 * page, leaves room at the front of the buffer and appends the strokes' records after it, opening
 * and closing containers as the strokes call for them. Transforms and attributes go into shared
 * tables while the records hold only their indices, so the tables can be flushed only once the
 * last record is written. The version byte, size and tables are then copied into the front room,
 * right against the records, which stay where they are. Writes from real coordinates first turn
 * these into stored ones and put the map back to real ones on the body, then take the same path.
 */
#include "page/page_writer.h"

#include <cmath>
#include <cstring>

#include "codec/affine.h"
#include "codec/byte_stream.h"
#include "codec/fixed_point.h"
#include "codec/tags.h"
#include "strokes/stroke_codec.h"

namespace orvel {

namespace {

// The largest document the readers take.
constexpr uint64_t kMaxDocument = 0x7FFFFFFF;

// Whether a container of the tag is a plain container that reads back as
// one: not the root's tag, and not 51 or 52, which read as the pressure or
// verbs of bare points written before them.
bool plainContainerTag(int32_t tag) {
    // The range test comes first, so recordKind is asked about byte values only, and openNext can
    // later write the tag as one byte.
    return tag >= 0 && tag <= 255 && recordKind(tag) == RecordKind::kContainer && tag != kTagRoot &&
           tag != kTagPressure && tag != kTagVerbs;
}

std::string strokeName(size_t s) { return "stroke " + std::to_string(s); }

// A container's record opens with two bytes of room for its size.
constexpr size_t kSizeRoom = 2;

}  // namespace

// The tables start with no buffer to write to; assemble lends each one global_ just for its flush.
PageWriter::PageWriter() : tables_(std::make_unique<GlobalTables>(nullptr)) {}
PageWriter::~PageWriter() = default;

// Returns false in every case, so a check can set the message and fail in one statement.
bool PageWriter::refuse(const std::string& why) {
    message_ = why;
    return false;
}

// The order of the steps matters: counts first, then null arrays, then the ends of the offset
// runs, then each container and stroke, since each step reads through what the ones before it
// established. Array lengths cannot be seen from here: the caller must supply strokeCount + 1
// entries in each offset array. It also counts strokeRecords_ for write.
bool PageWriter::check(const OrvelPage& page) {
    const int64_t counts[] = {page.strokeCount, page.pointCount,     page.pressureCount,
                              page.verbCount,   page.containerCount, page.transformCount};
    for (int64_t n : counts) {
        if (n < 0 || static_cast<uint64_t>(n) > kMaxDocument)
            return refuse("a count is negative or too large");
    }
    if (page.containerCount < 1) return refuse("containerCount: the body (container 0) is missing");
    struct Needed {
        const void* array;
        bool needed;
        const char* name;
    };
    // Without strokes the per-stroke arrays may be null, but the offset arrays may not: each still
    // holds its one entry, a 0.
    const bool strokes = page.strokeCount > 0;
    const Needed arrays[] = {
        {page.points, page.pointCount > 0, "points"},
        {page.pressure, page.pressureCount > 0, "pressure"},
        {page.verbs, page.verbCount > 0, "verbs"},
        {page.pointOffsets, true, "pointOffsets"},
        {page.pressureOffsets, true, "pressureOffsets"},
        {page.verbOffsets, true, "verbOffsets"},
        {page.tags, strokes, "tags"},
        {page.strokeContainer, strokes, "strokeContainer"},
        {page.containerTag, true, "containerTag"},
        {page.containerParent, true, "containerParent"},
        {page.containerTransform, true, "containerTransform"},
        {page.containerAttributeFlags, true, "containerAttributeFlags"},
        {page.containerAttributeInt, true, "containerAttributeInt"},
        {page.containerAttributeFraction, true, "containerAttributeFraction"},
        {page.transformOwn, page.transformCount > 0, "transformOwn"},
    };
    for (const Needed& a : arrays) {
        if (a.needed && a.array == nullptr) return refuse(std::string(a.name) + " is null");
    }
    struct Run {
        const int64_t* offsets;
        int64_t count;
        const char* name;
    };
    const Run runs[] = {{page.pointOffsets, page.pointCount, "pointOffsets"},
                        {page.pressureOffsets, page.pressureCount, "pressureOffsets"},
                        {page.verbOffsets, page.verbCount, "verbOffsets"}};
    size_t nStrokes = static_cast<size_t>(page.strokeCount);
    for (const Run& r : runs) {
        // With the test below that no offset goes down, fixed ends keep each stroke's slice inside
        // its array. Offsets 0, 3, 7 with a count of 7 give slices of 3 and 4.
        if (r.offsets[0] != 0 || r.offsets[nStrokes] != r.count)
            return refuse(std::string(r.name) + ": not a run from 0 to its count");
    }
    size_t nContainers = static_cast<size_t>(page.containerCount);
    for (size_t c = 0; c < nContainers; ++c) {
        auto name = [c] { return "container " + std::to_string(c); };
        int32_t parent = page.containerParent[c];
        // A parent numbered before its child rules out cycles and means openNext has already
        // opened the parent by the time it reaches the child.
        if (c == 0 ? parent != -1 : (parent < 0 || static_cast<size_t>(parent) >= c))
            return refuse(name() + ": its parent must be numbered before it (-1 for the body)");
        if (c != 0 && !plainContainerTag(page.containerTag[c]))
            return refuse(name() + ": tag " + std::to_string(page.containerTag[c]) +
                          " is not a plain container's (10-47, 57-61, 71, 86-95)");
        int32_t t = page.containerTransform[c];
        if (t < -1 || t >= page.transformCount) return refuse(name() + ": no such transform entry");
        uint8_t flags = page.containerAttributeFlags[c];
        if ((flags & ~(ORVEL_PAGE_HAS_INT | ORVEL_PAGE_HAS_FRACTION)) != 0)
            return refuse(name() + ": unknown attribute flags");
        // The body has no record of its own: closeTop, which writes the attributes, does not run
        // for container 0.
        if (c == 0 && flags != 0)
            return refuse("the body cannot carry draw attributes (they would not be read)");
    }
    strokeRecords_ = 0;
    for (size_t s = 0; s < nStrokes; ++s) {
        int32_t c = page.strokeContainer[s];
        if (c < 0 || static_cast<size_t>(c) >= nContainers)
            return refuse(strokeName(s) + ": no such container");
        int64_t n = page.pointOffsets[s + 1] - page.pointOffsets[s];
        int64_t m = page.pressureOffsets[s + 1] - page.pressureOffsets[s];
        int64_t v = page.verbOffsets[s + 1] - page.verbOffsets[s];
        // The OR of signed values is negative exactly when at least one of them is: 3 | -1 | 0 is
        // -1. An offset past the count is caught here too, as the run must then come down again to
        // reach its fixed end.
        if ((n | m | v) < 0) {
            const char* name = n < 0 ? "pointOffsets" : m < 0 ? "pressureOffsets" : "verbOffsets";
            return refuse(std::string(name) + ": goes down at " + strokeName(s));
        }
        switch (page.tags[s]) {
            case kTagTrack:
                if (n == 0 || m == 0 || v != 0)
                    return refuse(strokeName(s) + ": a track needs points and pressure, and has no verbs");
                ++strokeRecords_;
                break;
            case kTagOutline:
                if (n == 0 || v == 0 || m != 0)
                    return refuse(strokeName(s) + ": an outline needs points and verbs, and has no pressure");
                if (c == 0) return refuse(strokeName(s) + ": an outline at the top level would not be read");
                ++strokeRecords_;
                break;
            case kTagPoints:
            case kTagLocalPoints:
                if (n == 0 || m != 0 || v != 0)
                    return refuse(strokeName(s) + ": bare points need points, and have no pressure or verbs");
                break;
            default:
                return refuse(strokeName(s) + ": tag " + std::to_string(page.tags[s]) +
                              " is not 84, 83, 50 or 67");
        }
    }
    return true;
}

// The page is checked before the channels, which are looked at only if it passes. Each failure
// leaves out_ empty, so describe then gives a size of 0 and a null pointer.
int PageWriter::write(const OrvelPage& page, const OrvelPageChannels* channels) {
    message_.clear();
    out_.clear();
    start_ = 0;
    if (!check(page) || !channels_.check(page, channels, message_)) return ORVEL_PAGE_BAD_ARGUMENT;
    // A new serializer's tables and counters, and its attribute record.
    GlobalTables& t = *tables_;
    // Entries left from an earlier page would be written into this document and shift the indices
    // its records use. The counters below are set, not added to, for the same reason.
    t.drawAttribTable.table.clear();
    t.transformTable.table.clear();
    // Every value of the page is written, and each track and outline is one
    // stroke record.
    t.pathDataCount.count = strokeRecords_;
    t.pointCount.count = static_cast<uint32_t>(page.pointCount);
    t.pressureCount.count = static_cast<uint32_t>(page.pressureCount);
    t.verbsCount.count = static_cast<uint32_t>(page.verbCount);
    // closeTop clears only the flags between containers, so own_ carries an earlier container's
    // values along. Starting from zeros makes the entries depend on this page alone.
    own_ = DrawAttribEntry{0, 0, 0, 0};
    // The most the header and the global section can take: each container
    // adds at most one entry to each table.
    uint64_t containers = static_cast<uint64_t>(page.containerCount);
    // This must be an upper bound: assemble subtracts the real sizes from front_ to find the
    // document's start, and an unsigned result would wrap if they were larger.
    front_ = static_cast<size_t>(2 * (1 + kMaxVarint) + 4 * (1 + kMaxVarint) + (8 + 24) * containers +
                                 2 * kMaxVarint);
    // About what the page takes, so that a first write grows out_ once.
    uint64_t estimate = front_ + 4ull * static_cast<uint64_t>(page.pointCount) +
                        static_cast<uint64_t>(page.pressureCount) + static_cast<uint64_t>(page.verbCount) +
                        24ull * static_cast<uint64_t>(page.strokeCount) + 8 * containers + 64;
    // For 1000 points with 1000 pressures in one stroke and one container the estimate is front_ +
    // 4000 + 1000 + 24 + 8 + 64. Past the limit nothing is reserved here: room grows the buffer
    // step by step, and assemble judges the real size.
    if (estimate <= kMaxDocument + front_) out_.reserve(static_cast<size_t>(estimate));
    out_.extend(front_);
    if (!writeStrokes(page)) {
        out_.clear();
        return ORVEL_PAGE_BAD_ARGUMENT;
    }
    if (!assemble()) {
        out_.clear();
        message_ = "the document would be larger than 2 GiB - 1 bytes";
        return ORVEL_PAGE_TOO_LARGE;
    }
    return ORVEL_PAGE_OK;
}

// The map is chosen from the points and handed back through fit.
int PageWriter::writeFitted(const OrvelPage& page, const double* realXY, const OrvelPageChannels* channels,
                            CoordFit& fit) {
    return writeReal(page, realXY, channels, nullptr, fit);
}

// The caller's map is used as it stands, after checkMap has shown that each point falls within it.
int PageWriter::writeMapped(const OrvelPage& page, const double* realXY, const OrvelPageChannels* channels,
                            const CoordFit& map) {
    CoordFit used;
    return writeReal(page, realXY, channels, &map, used);
}

bool PageWriter::checkMap(const CoordFit& map, const double* realXY, size_t n) {
    // The transform arrays hold floats while the points are worked out with the double tx and ty,
    // so a value that rounds would shift the whole page. 0.5 is taken, 0.1 is refused.
    if (map.exponent < fit_detail::kMinExponent || map.exponent > fit_detail::kMaxExponent ||
        !std::isfinite(map.tx) || !std::isfinite(map.ty) ||
        static_cast<double>(static_cast<float>(map.tx)) != map.tx ||
        static_cast<double>(static_cast<float>(map.ty)) != map.ty)
        return refuse("the map's exponent is out of range or tx, ty are no exact floats");
    const double perStep = 1 / map.step();
    for (size_t i = 0; i < 2 * n; ++i) {
        double q = (realXY[i] - (i % 2 == 0 ? map.tx : map.ty)) * perStep;
        // Written as a negated range test so that a NaN, for which each comparison is false, is
        // refused too. The half step at either end admits values that still round to the first or
        // last code. With tx 10 and a step of 0.5, x = 12 gives q = 4.
        if (!(q >= -0.5 && q < fit_detail::kLargestCode + 0.5))
            return refuse("point " + std::to_string(i / 2) + " is not a finite number within the map");
    }
    return true;
}

// Checks only what it reads itself and leaves the rest to write. The stored points, transforms and
// container transforms go into member arrays, and write gets a copy of the page whose pointers
// lead to them; page.points is not used.
int PageWriter::writeReal(const OrvelPage& page, const double* realXY, const OrvelPageChannels* channels,
                          const CoordFit* given, CoordFit& fit) {
    message_.clear();
    out_.clear();
    start_ = 0;
    auto refused = [this](const std::string& why) {
        message_ = why;
        return ORVEL_PAGE_BAD_ARGUMENT;
    };
    if (page.pointCount < 0 || static_cast<uint64_t>(page.pointCount) > kMaxDocument)
        return refused("a count is negative or too large");
    if (page.pointCount > 0 && realXY == nullptr) return refused("realXY is null");
    if (page.containerCount < 1 || page.containerTransform == nullptr || page.containerParent == nullptr ||
        page.containerTag == nullptr || page.containerAttributeFlags == nullptr ||
        page.containerAttributeInt == nullptr || page.containerAttributeFraction == nullptr)
        return write(page, channels);  // which says what is missing
    size_t containers = static_cast<size_t>(page.containerCount);
    for (size_t c = 1; c < containers; ++c) {
        if (page.containerTransform[c] >= 0)
            return refused("container " + std::to_string(c) +
                           " has a transform of its own (a fitted write puts the map on the body)");
    }
    int32_t body = page.containerTransform[0];
    // transformOwn is tested here because the body's entry is read below, before write makes its
    // own checks.
    if (body < -1 || body >= page.transformCount || (body >= 0 && page.transformOwn == nullptr))
        return refused("container 0: no such transform entry");
    size_t n = static_cast<size_t>(page.pointCount);
    if (given != nullptr) {
        if (!checkMap(*given, realXY, n)) return ORVEL_PAGE_BAD_ARGUMENT;
        fit = *given;
    } else {
        // fitPoints is given message_ to fill, so the failing cases only translate its result.
        switch (fitPoints(realXY, n, 0, fit, &message_)) {
            case FitResult::kOk:
                break;
            case FitResult::kNotFinite:
                return ORVEL_PAGE_BAD_ARGUMENT;
            case FitResult::kTooLarge:
                return ORVEL_PAGE_TOO_LARGE;
        }
    }
    fittedPoints_.clear();
    float* xy = fittedPoints_.extend(2 * n);
    const double perStep = 1 / fit.step();
    for (size_t i = 0; i < n; ++i) {
        xy[2 * i] = fittedCoordinate(realXY[2 * i], fit.tx, perStep);
        xy[2 * i + 1] = fittedCoordinate(realXY[2 * i + 1], fit.ty, perStep);
    }
    // The page's transforms, and the map (after the body's own) as a new entry.
    size_t entries = static_cast<size_t>(page.transformCount);
    fittedTransforms_.clear();
    float* own = fittedTransforms_.extend(6 * (entries + 1));
    if (entries != 0) std::memcpy(own, page.transformOwn, 6 * entries * sizeof(float));
    double scale = fit.scale();
    // Two rows of three: x = scale * stored x + tx, and y likewise. A stored 3 under a scale of
    // 0.5 and a tx of 10 reads as 11.5.
    Affine map{scale, 0, fit.tx, 0, scale, fit.ty};
    if (body >= 0) {
        const float* b = page.transformOwn + 6 * static_cast<size_t>(body);
        // A stored point has to pass through the map first, which gives its real coordinates, and
        // then through the body's own transform. The other order would apply tx and ty in the
        // wrong space.
        map = Affine{b[0], b[1], b[2], b[3], b[4], b[5]}.after(map);
    }
    const double six[6] = {map.a, map.b, map.c, map.d, map.e, map.f};
    for (int k = 0; k < 6; ++k) own[6 * entries + static_cast<size_t>(k)] = static_cast<float>(six[k]);
    fittedContainerTransform_.clear();
    int32_t* ct = fittedContainerTransform_.extend(containers);
    std::memcpy(ct, page.containerTransform, containers * sizeof(int32_t));
    // With two entries on the page, the new one is number 2 and the count becomes 3. The body's
    // old entry stays in the array but is not written, as only entries named by a container reach
    // the table.
    ct[0] = static_cast<int32_t>(entries);
    OrvelPage fitted = page;
    fitted.points = xy;
    fitted.transformOwn = own;
    fitted.transformCount = static_cast<int64_t>(entries + 1);
    fitted.containerTransform = ct;
    return write(fitted, channels);
}

// Makes room for n bytes plus what the encoders and putVarint may write past their ends. Growing
// by at least half keeps repeated appends cheap: at a capacity of 1000 the next is 1500 unless
// more is needed. The buffer may move, so take pointers into it only after this call.
void PageWriter::room(size_t n) {
    size_t need = n + kEncodeSlack + kVarintRoom;
    if (out_.hasRoom(need)) return;
    size_t grown = out_.capacity() + out_.capacity() / 2;
    out_.reserve(grown > out_.size() + need ? grown : out_.size() + need);
}

// Merges two ordered lists, containers by number and strokes by position, with a stack of the open
// containers. In state_, 0 is not yet opened, 1 open and 2 closed for good. With parents -1, 0, 1,
// 0, a stroke in 2 opens 1 and 2, one in 1 closes 2, and one in 3 closes 1; a further stroke in 1
// is then refused.
bool PageWriter::writeStrokes(const OrvelPage& page) {
    codec_ = &chosenStrokeCodec();
    size_t nContainers = static_cast<size_t>(page.containerCount);
    state_.clear();
    std::memset(state_.extend(nContainers), 0, nContainers);
    stack_.clear();
    stack_.push(Open{0, 0});
    state_[0] = 1;
    nextToOpen_ = 1;
    // The body's transform record comes before any container or stroke.
    if (page.containerTransform[0] >= 0)
        writeTransform(page.transformOwn + 6 * static_cast<size_t>(page.containerTransform[0]));
    // The arrays in locals: the bytes written could alias the page's fields.
    const float* points = page.points;
    const float* pressure = page.pressure;
    const uint8_t* verbs = page.verbs;
    const int64_t* pointOffsets = page.pointOffsets;
    const int64_t* pressureOffsets = page.pressureOffsets;
    const int64_t* verbOffsets = page.verbOffsets;
    const uint8_t* tags = page.tags;
    const int32_t* strokeContainer = page.strokeContainer;
    const size_t strokes = static_cast<size_t>(page.strokeCount);
    for (size_t s = 0; s < strokes; ++s) {
        int32_t k = strokeContainer[s];
        while (nextToOpen_ <= k) {
            if (!openNext(page)) return false;
        }
        if (stack_.back().container != k) {
            // State 1 means k is on the stack, so the closing loop below is sure to stop at it.
            if (state_[static_cast<size_t>(k)] != 1)
                return refuse(
                    strokeName(s) + ": container " + std::to_string(k) +
                    " was closed already (strokes of a container come together, in container order)");
            while (stack_.back().container != k) closeTop(page);
        }
        // A stroke with channels goes inside its group, which is no container of the page.
        const bool grouped = !channels_.empty() && channels_.any(s);
        // An offset rather than a pointer, as the buffer may move while the stroke is written.
        size_t group = out_.size();
        if (grouped) {
            room(1 + kSizeRoom);
            out_.appendByte(static_cast<uint8_t>(kChannelGroupTag));
            out_.extend(kSizeRoom);
        }
        // Offsets count points, and a point is two floats: a stroke from point 5 starts at float
        // 10.
        int64_t p0 = pointOffsets[s], z0 = pressureOffsets[s], v0 = verbOffsets[s];
        writeStroke(tags[s], points + 2 * p0, static_cast<uint32_t>(pointOffsets[s + 1] - p0), pressure + z0,
                    static_cast<uint32_t>(pressureOffsets[s + 1] - z0), verbs + v0,
                    static_cast<uint32_t>(verbOffsets[s + 1] - v0));
        if (grouped) {
            // bytes(s) must cover all that put writes, since put works on a bare pointer and
            // cannot grow the buffer.
            size_t bytes = channels_.bytes(s);
            room(bytes);
            uint8_t* begin = out_.tail();
            out_.commit(static_cast<size_t>(channels_.put(s, begin) - begin));
            finishRecord(group);
        }
    }
    // Containers after the last stroke's are opened as well, as they may carry a transform or
    // attributes. Then all but the body are closed.
    while (static_cast<size_t>(nextToOpen_) < nContainers) {
        if (!openNext(page)) return false;
    }
    while (stack_.size() > 1) closeTop(page);
    return true;
}

// The parent must still be open, which also guarantees that the closing loop finds it on the
// stack. Closing down to it ends any earlier siblings and what they hold.
bool PageWriter::openNext(const OrvelPage& page) {
    int32_t j = nextToOpen_++;
    int32_t parent = page.containerParent[j];
    if (state_[static_cast<size_t>(parent)] != 1)
        return refuse("container " + std::to_string(j) + ": its parent " + std::to_string(parent) +
                      " was closed already (containers come in the order they open)");
    while (stack_.back().container != parent) closeTop(page);
    stack_.push(Open{j, out_.size()});
    state_[static_cast<size_t>(j)] = 1;
    room(1 + kSizeRoom);
    out_.appendByte(static_cast<uint8_t>(page.containerTag[j]));
    out_.extend(kSizeRoom);
    int32_t t = page.containerTransform[j];
    if (t >= 0) writeTransform(page.transformOwn + 6 * static_cast<size_t>(t));
    return true;
}

// Attributes go in before finishRecord measures the payload, so a container with nothing but
// attributes is not empty and stays in the document.
void PageWriter::closeTop(const OrvelPage& page) {
    Open top = stack_.back();
    stack_.pop();
    size_t j = static_cast<size_t>(top.container);
    state_[j] = 2;
    // writeInt(82) and writeFloat(81), then the container's end: its
    // attribute record ends its payload.
    uint8_t flags = page.containerAttributeFlags[j];
    if (flags != 0) {
        own_.flags = 0;
        if ((flags & ORVEL_PAGE_HAS_INT) != 0) {
            own_.intValue = page.containerAttributeInt[j];
            own_.flags |= kDrawAttribInt;
        }
        if ((flags & ORVEL_PAGE_HAS_FRACTION) != 0) {
            own_.fixedValue = fixedCode(page.containerAttributeFraction[j], kFractionScale);
            own_.flags |= kDrawAttribFixed;
        }
        DrawAttribEntry e = own_;
        e.spare = 0;
        int32_t index = tables_->drawAttribTable.findOrAddDrawAttrib(e);
        room(1 + kMaxVarint);
        out_.appendByte(kTagDrawAttribIndex);
        writeVarint(out_, static_cast<uint32_t>(index));
        own_.flags = 0;
    }
    finishRecord(top.start);
}

// Puts the real size into the room left after the tag, moving the payload when that size does not
// take two bytes. A payload of 100 bytes needs one, so it moves back by one; 20000 bytes need
// three, so it moves on by one.
void PageWriter::finishRecord(size_t start) {
    size_t payload = start + 1 + kSizeRoom;
    size_t size = out_.size() - payload;
    // Inner containers close first, so one that is cut here leaves nothing in its parent, and a
    // parent holding only such children is cut in turn.
    if (size == 0) {  // an empty container is not written
        out_.resize(start);
        return;
    }
    size_t length = static_cast<size_t>(varintLength(static_cast<uint32_t>(size)));
    if (length != kSizeRoom) {
        if (length > kSizeRoom) {
            room(length - kSizeRoom);
            out_.extend(length - kSizeRoom);
        } else {
            // The move below still reads the last byte, now past the end, so resize must leave the
            // stored bytes as they are.
            out_.resize(out_.size() - (kSizeRoom - length));
        }
        // Taken only now, since room may have moved the buffer.
        uint8_t* base = out_.data();
        std::memmove(base + start + 1 + length, base + payload, size);
    }
    // The exact form is needed because the payload follows directly; putVarint may write past its
    // own end and would spoil it.
    putVarintExact(out_.data() + start + 1, static_cast<uint32_t>(size));
}

// The record holds only the entry's index; the six numbers themselves are written when assemble
// flushes the table.
void PageWriter::writeTransform(const float* six) {
    TransformEntry e;
    std::memcpy(e.m, six, sizeof e.m);
    int32_t index = tables_->transformTable.findOrAddTransform(e);
    room(1 + kMaxVarint);
    out_.appendByte(kTagTransformIndex);
    writeVarint(out_, static_cast<uint32_t>(index));
}

namespace {

// Runs whose records' sizes and counts take one byte: points below this
// many (4 n + 2 below 128), values below that many (m + 2 below 128).
constexpr uint32_t kShortPoints = 32;
// 31 points give a size of 126 and 32 would give 130; 125 values give 127 and 126 would give 128.
constexpr uint32_t kShortValues = 126;

// A run record's head at p: its tag, size prefix, count and marker (p has
// kVarintRoom bytes of room past each varint); returns where its values go.
inline uint8_t* putRunHead(uint8_t* p, uint8_t tag, uint32_t count, uint8_t marker, uint32_t body) {
    // The size counts what follows it: the count, the marker and the values. Writing strictly
    // front to back lets each part overwrite the spare bytes putVarint may have touched after the
    // one before.
    uint32_t size = body + static_cast<uint32_t>(varintLength(count)) + 1;
    *p++ = tag;
    p += putVarint(p, size);
    p += putVarint(p, count);
    *p++ = marker;
    return p;
}

// The bytes of a run record of `body` value bytes.
inline uint32_t runRecordLength(uint32_t count, uint32_t body) {
    // Must agree with putRunHead, as room and a shape's size prefix rely on it. 40 points have 160
    // value bytes, so the size is 162, which takes two bytes, and the record is 1 + 2 + 162 = 165
    // bytes.
    uint32_t size = body + static_cast<uint32_t>(varintLength(count)) + 1;
    return 1 + static_cast<uint32_t>(varintLength(size)) + size;
}

}  // namespace

// Each branch asks for the whole stroke's room once, writes through a bare pointer and commits
// once at the end. Points go before their pressure or verbs, which read as belonging to the points
// before them.
void PageWriter::writeStroke(uint8_t tag, const float* xy, uint32_t n, const float* z, uint32_t m,
                             const uint8_t* verbs, uint32_t v) {
    uint32_t pointBytes = 4 * n;
    uint8_t* p;
    uint8_t* begin;
    if (tag == kTagTrack && n < kShortPoints && m < kShortValues) {
        // The common short track: every size and count one byte.
        room(8 + pointBytes + m);
        // Two heads of four bytes and the values: 10 points with 10 pressures take 8 + 40 + 10 =
        // 58 bytes.
        p = begin = out_.tail();
        p[0] = kTagPoints;
        p[1] = static_cast<uint8_t>(pointBytes + 2);
        p[2] = static_cast<uint8_t>(n);
        p[3] = kFixedPointMarker;
        // The encoder may write past the last point, so the pressure head has to be written after
        // it, not before.
        codec_->encodePointsWithSlack(xy, n, p + 4);
        p += 4 + pointBytes;
        p[0] = kTagPressure;
        p[1] = static_cast<uint8_t>(m + 2);
        p[2] = static_cast<uint8_t>(m);
        p[3] = kFixedPointMarker;
        codec_->encodePressureWithSlack(z, m, p + 4);
        p += 4 + m;
    } else if (tag == kTagTrack) {
        room(runRecordLength(n, pointBytes) + runRecordLength(m, m));
        p = begin = out_.tail();
        p = putRunHead(p, kTagPoints, n, kFixedPointMarker, pointBytes);
        codec_->encodePointsWithSlack(xy, n, p);
        p = putRunHead(p + pointBytes, kTagPressure, m, kFixedPointMarker, m);
        codec_->encodePressureWithSlack(z, m, p);
        p += m;
    } else if (tag == kTagOutline) {
        // Both runs' lengths are known beforehand, so the shape's size is written at once and
        // nothing has to be moved as in finishRecord.
        uint32_t shape = runRecordLength(n, pointBytes) + runRecordLength(v, v);
        room(1 + kMaxVarint + shape);
        p = begin = out_.tail();
        *p++ = kTagShape;
        p += putVarint(p, shape);
        p = putRunHead(p, kTagPoints, n, kFixedPointMarker, pointBytes);
        codec_->encodePointsWithSlack(xy, n, p);
        p = putRunHead(p + pointBytes, kTagVerbs, v, kRawMarker, v);
        std::memcpy(p, verbs, v);
        p += v;
    } else {
        // Bare points keep the page's own tag, 50 or 67, and are a single run with nothing around
        // it.
        room(runRecordLength(n, pointBytes));
        p = begin = out_.tail();
        p = putRunHead(p, tag, n, kFixedPointMarker, pointBytes);
        codec_->encodePointsWithSlack(xy, n, p);
        p += pointBytes;
    }
    out_.commit(static_cast<size_t>(p - begin));
}

bool PageWriter::assemble() {
    GlobalTables& t = *tables_;
    global_.clear();
    // The serializer's order at the end of a document; each writes nothing when empty.
    Node* tables[] = {&t.drawAttribTable, &t.transformTable, &t.pathDataCount,
                      &t.pointCount,      &t.pressureCount,  &t.verbsCount};
    // Each table is flushed into global_ and then detached again, so none keeps a pointer to it
    // between writes.
    for (Node* table : tables) {
        table->m_pBuf = &global_;
        table->flush();
        table->m_pBuf = nullptr;
    }
    // The room at the front is not part of the document, so it is taken off. The test below counts
    // the header at its longest, whatever length the size turns out to need.
    uint64_t body = static_cast<uint64_t>(global_.size()) + (out_.size() - front_);
    if (body + 1 + kMaxVarint > kMaxDocument) return false;
    uint8_t header[1 + kMaxVarint];
    header[0] = kVersionByte;
    size_t headerLength = 1 + putVarintExact(header + 1, static_cast<uint32_t>(body));
    // With front_ 100, 30 bytes of tables and a header of 3, the document starts at 67: the header
    // fills 67 to 69, the tables 70 to 99, and the records follow from 100 without a gap.
    start_ = front_ - global_.size() - headerLength;
    std::memcpy(out_.data() + start_, header, headerLength);
    if (global_.size() != 0) std::memcpy(out_.data() + start_ + headerLength, global_.data(), global_.size());
    return true;
}

// The data pointer leads into out_, so it holds only until the next write. Images and texts are
// reported as absent, since this writer makes none.
void PageWriter::describe(OrvelPageDocument& out) const {
    out.size = static_cast<int64_t>(out_.size() - start_);
    out.imageSize = 0;
    out.textUnits = 0;
    out.data = out_.size() != 0 ? out_.data() + start_ : nullptr;
    out.images = nullptr;
    out.texts = nullptr;
}

}  // namespace orvel
