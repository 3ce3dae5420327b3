#include "page/page_writer.h"

#include <cstring>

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
    return tag >= 0 && tag <= 255 && recordKind(tag) == RecordKind::kContainer && tag != kTagRoot &&
           tag != kTagPressure && tag != kTagVerbs;
}

// A run record's head: its tag, size prefix, count and marker.
inline uint8_t* runHead(ByteArray& out, uint8_t tag, uint32_t count, uint8_t marker, size_t body) {
    uint32_t size = static_cast<uint32_t>(body + static_cast<size_t>(varintLength(count)) + 1);
    size_t sizeLength = static_cast<size_t>(varintLength(size));
    size_t head = 2 + sizeLength + static_cast<size_t>(varintLength(count));
    uint8_t* p = out.extend(head + body);
    p[0] = tag;
    putVarintExact(p + 1, size);
    putVarintExact(p + 1 + sizeLength, count);
    p[head - 1] = marker;
    return p + head;
}

std::string strokeName(size_t s) { return "stroke " + std::to_string(s); }

}  // namespace

PageWriter::PageWriter() : tables_(std::make_unique<GlobalTables>(nullptr)) {}
PageWriter::~PageWriter() = default;

bool PageWriter::refuse(const std::string& why) {
    message_ = why;
    return false;
}

ByteArray& PageWriter::level(size_t depth) {
    while (depth >= levels_.size()) levels_.push_back(std::make_unique<ByteArray>());
    return *levels_[depth];
}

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
        if (r.offsets[0] != 0 || r.offsets[nStrokes] != r.count)
            return refuse(std::string(r.name) + ": not a run from 0 to its count");
        for (size_t s = 0; s < nStrokes; ++s) {
            if (r.offsets[s + 1] < r.offsets[s])
                return refuse(std::string(r.name) + ": goes down at " + strokeName(s));
        }
    }
    size_t nContainers = static_cast<size_t>(page.containerCount);
    for (size_t c = 0; c < nContainers; ++c) {
        std::string name = "container " + std::to_string(c);
        int32_t parent = page.containerParent[c];
        if (c == 0 ? parent != -1 : (parent < 0 || static_cast<size_t>(parent) >= c))
            return refuse(name + ": its parent must be numbered before it (-1 for the body)");
        if (c != 0 && !plainContainerTag(page.containerTag[c]))
            return refuse(name + ": tag " + std::to_string(page.containerTag[c]) +
                          " is not a plain container's (10-47, 57-61, 71, 86-95)");
        int32_t t = page.containerTransform[c];
        if (t < -1 || t >= page.transformCount) return refuse(name + ": no such transform entry");
        uint8_t flags = page.containerAttributeFlags[c];
        if ((flags & ~(ORVEL_PAGE_HAS_INT | ORVEL_PAGE_HAS_FRACTION)) != 0)
            return refuse(name + ": unknown attribute flags");
        if (c == 0 && flags != 0)
            return refuse("the body cannot carry draw attributes (they would not be read)");
    }
    for (size_t s = 0; s < nStrokes; ++s) {
        int32_t c = page.strokeContainer[s];
        if (c < 0 || static_cast<size_t>(c) >= nContainers)
            return refuse(strokeName(s) + ": no such container");
        int64_t n = page.pointOffsets[s + 1] - page.pointOffsets[s];
        int64_t m = page.pressureOffsets[s + 1] - page.pressureOffsets[s];
        int64_t v = page.verbOffsets[s + 1] - page.verbOffsets[s];
        switch (page.tags[s]) {
            case kTagTrack:
                if (n == 0 || m == 0 || v != 0)
                    return refuse(strokeName(s) + ": a track needs points and pressure, and has no verbs");
                break;
            case kTagOutline:
                if (n == 0 || v == 0 || m != 0)
                    return refuse(strokeName(s) + ": an outline needs points and verbs, and has no pressure");
                if (c == 0) return refuse(strokeName(s) + ": an outline at the top level would not be read");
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

int PageWriter::write(const OrvelPage& page) {
    message_.clear();
    document_.clear();
    global_.clear();
    if (!check(page)) return ORVEL_PAGE_BAD_ARGUMENT;
    // A new serializer's tables and counters, and its attribute record.
    GlobalTables& t = *tables_;
    t.drawAttribTable.table.clear();
    t.transformTable.table.clear();
    t.pathDataCount.count = t.pointCount.count = t.pressureCount.count = t.verbsCount.count = 0;
    own_ = DrawAttribEntry{0, 0, 0, 0};
    if (!writeStrokes(page)) {
        document_.clear();
        return ORVEL_PAGE_BAD_ARGUMENT;
    }
    if (!assemble()) {
        document_.clear();
        message_ = "the document would be larger than 2 GiB - 1 bytes";
        return ORVEL_PAGE_TOO_LARGE;
    }
    return ORVEL_PAGE_OK;
}

bool PageWriter::writeStrokes(const OrvelPage& page) {
    size_t nContainers = static_cast<size_t>(page.containerCount);
    state_.clear();
    std::memset(state_.extend(nContainers), 0, nContainers);
    stack_.clear();
    stack_.push(0);
    state_[0] = 1;
    nextToOpen_ = 1;
    ByteArray& body = level(0);
    body.clear();
    if (page.containerTransform[0] >= 0)
        writeTransform(body, page.transformOwn + 6 * static_cast<size_t>(page.containerTransform[0]));
    for (size_t s = 0; s < static_cast<size_t>(page.strokeCount); ++s) {
        int32_t k = page.strokeContainer[s];
        while (nextToOpen_ <= k) {
            if (!openNext(page)) return false;
        }
        if (state_[static_cast<size_t>(k)] != 1)
            return refuse(strokeName(s) + ": container " + std::to_string(k) +
                          " was closed already (strokes of a container come together, in container order)");
        while (stack_.back() != k) closeTop(page);
        writeStroke(page, s, *levels_[stack_.size() - 1]);
    }
    while (static_cast<size_t>(nextToOpen_) < nContainers) {
        if (!openNext(page)) return false;
    }
    while (stack_.size() > 1) closeTop(page);
    return true;
}

bool PageWriter::openNext(const OrvelPage& page) {
    int32_t j = nextToOpen_++;
    int32_t parent = page.containerParent[j];
    if (state_[static_cast<size_t>(parent)] != 1)
        return refuse("container " + std::to_string(j) + ": its parent " + std::to_string(parent) +
                      " was closed already (containers come in the order they open)");
    while (stack_.back() != parent) closeTop(page);
    stack_.push(j);
    state_[static_cast<size_t>(j)] = 1;
    ByteArray& out = level(stack_.size() - 1);
    out.clear();
    int32_t t = page.containerTransform[j];
    if (t >= 0) writeTransform(out, page.transformOwn + 6 * static_cast<size_t>(t));
    return true;
}

void PageWriter::closeTop(const OrvelPage& page) {
    size_t depth = stack_.size() - 1;
    size_t j = static_cast<size_t>(stack_.back());
    stack_.pop();
    state_[j] = 2;
    ByteArray& out = *levels_[depth];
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
        out.appendByte(kTagDrawAttribIndex);
        writeVarint(out, static_cast<uint32_t>(index));
        own_.flags = 0;
    }
    if (out.size() == 0) return;  // an empty container is not written
    ByteArray& up = *levels_[depth - 1];
    up.appendByte(static_cast<uint8_t>(page.containerTag[j]));
    writeVarint(up, static_cast<uint32_t>(out.size()));
    up.appendRange(out);
}

void PageWriter::writeTransform(ByteArray& out, const float* six) {
    TransformEntry e;
    std::memcpy(e.m, six, sizeof e.m);
    int32_t index = tables_->transformTable.findOrAddTransform(e);
    out.appendByte(kTagTransformIndex);
    writeVarint(out, static_cast<uint32_t>(index));
}

void PageWriter::writeStroke(const OrvelPage& page, size_t s, ByteArray& out) {
    GlobalTables& t = *tables_;
    int64_t first = page.pointOffsets[s];
    uint32_t n = static_cast<uint32_t>(page.pointOffsets[s + 1] - first);
    const float* xy = page.points + 2 * first;
    uint8_t tag = page.tags[s];
    if (tag == kTagOutline) {
        uint32_t m = static_cast<uint32_t>(page.verbOffsets[s + 1] - page.verbOffsets[s]);
        shape_.clear();
        encodePoints(xy, n, runHead(shape_, kTagPoints, n, kFixedPointMarker, 4 * static_cast<size_t>(n)));
        std::memcpy(runHead(shape_, kTagVerbs, m, kRawMarker, m), page.verbs + page.verbOffsets[s], m);
        out.appendByte(kTagShape);
        writeVarint(out, static_cast<uint32_t>(shape_.size()));
        out.appendRange(shape_);
        t.verbsCount.count += m;
        t.pathDataCount.count += 1;
    } else {
        encodePoints(xy, n,
                     runHead(out, tag == kTagTrack ? static_cast<uint8_t>(kTagPoints) : tag, n,
                             kFixedPointMarker, 4 * static_cast<size_t>(n)));
        if (tag == kTagTrack) {
            uint32_t m = static_cast<uint32_t>(page.pressureOffsets[s + 1] - page.pressureOffsets[s]);
            encodePressure(page.pressure + page.pressureOffsets[s], m,
                           runHead(out, kTagPressure, m, kFixedPointMarker, m));
            t.pressureCount.count += m;
            t.pathDataCount.count += 1;
        }
    }
    t.pointCount.count += n;
}

bool PageWriter::assemble() {
    GlobalTables& t = *tables_;
    // The serializer's order at the end of a document; each writes nothing when empty.
    Node* tables[] = {&t.drawAttribTable, &t.transformTable, &t.pathDataCount,
                      &t.pointCount,      &t.pressureCount,  &t.verbsCount};
    for (Node* table : tables) {
        table->m_pBuf = &global_;
        table->flush();
        table->m_pBuf = nullptr;
    }
    const ByteArray& local = level(0);
    uint64_t body = static_cast<uint64_t>(global_.size()) + local.size();
    if (body + 1 + kMaxVarint > kMaxDocument) return false;
    document_.appendByte(kVersionByte);
    writeVarint(document_, static_cast<uint32_t>(body));
    document_.appendRange(global_);
    document_.appendRange(local);
    return true;
}

void PageWriter::describe(OrvelPageDocument& out) const {
    out.size = static_cast<int64_t>(document_.size());
    out.imageSize = 0;
    out.textUnits = 0;
    out.data = document_.size() != 0 ? document_.data() : nullptr;
    out.images = nullptr;
    out.texts = nullptr;
}

}  // namespace orvel
