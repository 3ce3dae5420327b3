/*
 * Turns the arena JavaScript filled into the page and channel structures of the library's writer,
 * and runs that writer. write() calls page(), then channels(), then picks the fitted or the plain
 * call by the head's kFit. Offsets are widened into buffers of this object while the other arrays
 * are used in place, so the arena must stay unchanged until the write returns. The steps share
 * message_: page() clears it and channels() only sets it.
 */
#include "bulk_write.h"

namespace orvel_wasm {

namespace {

// The array at the head's field `at`, `count` values of T, if it lies in the
// arena and is aligned for T.
template <class T>
const T* arrayAt(const uint8_t* arena, size_t bytes, int64_t offset, int64_t count) {
    // Alignment is tested on the offset alone, which is enough because the arena itself is
    // allocated as doubles. A count of 0 still gives a non-null pointer, so null means a bad
    // layout and not an empty array.
    if (count < 0 || offset < 0 || offset % static_cast<int64_t>(alignof(T)) != 0) return nullptr;
    // The offset is tested first so that the subtraction cannot wrap, and the room left is divided
    // rather than the count multiplied, which could overflow. With 100 bytes and offset 40, 60
    // bytes remain, so 7 doubles fit and 8 are refused.
    if (static_cast<uint64_t>(offset) > bytes ||
        static_cast<uint64_t>(count) > (bytes - static_cast<uint64_t>(offset)) / sizeof(T)) {
        return nullptr;
    }
    return reinterpret_cast<const T*>(arena + offset);
}

template <class T>
const T* arrayAt(const uint8_t* arena, size_t bytes, const int32_t* head, HeadField at, int64_t count) {
    return arrayAt<T>(arena, bytes, head[at], count);
}

// A NUL-terminated text of `length` bytes at `offset`, or null.
const char* textAt(const uint8_t* arena, size_t bytes, int64_t offset, int64_t length) {
    const char* t = arrayAt<char>(arena, bytes, offset, length + 1);
    return t != nullptr && t[length] == '\0' ? t : nullptr;
}

const int64_t* widen(const uint32_t* in, int64_t n, ScratchBuffer<int64_t>& out) {
    int64_t* o = out.reserve(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) o[i] = in[i];
    return o;
}

}  // namespace

BulkWrite::~BulkWrite() { orvel_page_writer_free(writer_); }

uint8_t* BulkWrite::arena(size_t bytes) {
    arenaBytes_ = bytes;
    // Rounds up to whole doubles, so 13 bytes reserve 2. arenaBytes_ keeps the size asked for, and
    // later calls may not claim more than that.
    return reinterpret_cast<uint8_t*>(arena_.reserve((bytes + sizeof(double) - 1) / sizeof(double)));
}

int BulkWrite::page(size_t bytes, OrvelPage& p) {
    message_.clear();
    // The whole head must lie in the arena before any of its fields is read.
    if (bytes > arenaBytes_ || bytes < kHeadFields * sizeof(int32_t)) {
        message_ = "the page's arrays do not fit the arena";
        return ORVEL_PAGE_BAD_ARGUMENT;
    }
    const uint8_t* a = reinterpret_cast<const uint8_t*>(arena_.data());
    const int32_t* head = reinterpret_cast<const int32_t*>(a);
    p = OrvelPage{};
    p.strokeCount = head[kStrokes];
    p.pointCount = head[kPoints];
    p.pressureCount = head[kPressure];
    p.verbCount = head[kVerbs];
    p.containerCount = head[kContainers];
    p.transformCount = head[kTransforms];
    const int64_t strokes = p.strokeCount, containers = p.containerCount;
    const bool fitted = head[kFit] != 0;
    const double* realXY = fitted ? arrayAt<double>(a, bytes, head, kAtRealXY, 2 * p.pointCount) : nullptr;
    // A fitted page has its coordinates in realXY, so points are looked up with a count of 0. The
    // pointer is then non-null but has no elements, and the offset in the head must still be
    // aligned and inside the arena.
    p.points = arrayAt<float>(a, bytes, head, kAtPoints, fitted ? 0 : 2 * p.pointCount);
    p.pressure = arrayAt<float>(a, bytes, head, kAtPressure, p.pressureCount);
    p.verbs = arrayAt<uint8_t>(a, bytes, head, kAtVerbs, p.verbCount);
    const uint32_t* po = arrayAt<uint32_t>(a, bytes, head, kAtPointOffsets, strokes + 1);
    const uint32_t* ro = arrayAt<uint32_t>(a, bytes, head, kAtPressureOffsets, strokes + 1);
    const uint32_t* vo = arrayAt<uint32_t>(a, bytes, head, kAtVerbOffsets, strokes + 1);
    p.tags = arrayAt<uint8_t>(a, bytes, head, kAtTags, strokes);
    p.strokeContainer = arrayAt<int32_t>(a, bytes, head, kAtStrokeContainer, strokes);
    p.containerTag = arrayAt<int32_t>(a, bytes, head, kAtContainerTag, containers);
    p.containerParent = arrayAt<int32_t>(a, bytes, head, kAtContainerParent, containers);
    p.containerTransform = arrayAt<int32_t>(a, bytes, head, kAtContainerTransform, containers);
    p.containerAttributeFlags = arrayAt<uint8_t>(a, bytes, head, kAtContainerAttributeFlags, containers);
    p.containerAttributeInt = arrayAt<int32_t>(a, bytes, head, kAtContainerAttributeInt, containers);
    p.containerAttributeFraction = arrayAt<float>(a, bytes, head, kAtContainerAttributeFraction, containers);
    p.transformOwn = arrayAt<float>(a, bytes, head, kAtTransformOwn, 6 * p.transformCount);
    // Negative counts end here too, since arrayAt() gives null for them. A stroke count of -1
    // would pass for the offset arrays, which ask for strokes + 1 = 0 values, but fails on the
    // tags. From here on strokes is at least 0.
    if (!p.points || !p.pressure || !p.verbs || !po || !ro || !vo || !p.tags || !p.strokeContainer ||
        !p.containerTag || !p.containerParent || !p.containerTransform || !p.containerAttributeFlags ||
        !p.containerAttributeInt || !p.containerAttributeFraction || !p.transformOwn || (fitted && !realXY)) {
        message_ = "the page's arrays do not fit the arena";
        return ORVEL_PAGE_BAD_ARGUMENT;
    }
    p.pointOffsets = widen(po, strokes + 1, pointOffsets_);
    p.pressureOffsets = widen(ro, strokes + 1, pressureOffsets_);
    p.verbOffsets = widen(vo, strokes + 1, verbOffsets_);
    return ORVEL_PAGE_OK;
}

int BulkWrite::write(size_t bytes) {
    // Emptied before anything can fail, so document() never shows the result of an earlier write
    // after an error.
    document_ = OrvelPageDocument{};
    message_.clear();
    if (!writer_) writer_ = orvel_page_writer_new();
    if (!writer_) {
        message_ = "out of memory";
        return ORVEL_PAGE_NO_MEMORY;
    }
    OrvelPage p;
    if (int status = page(bytes, p); status != ORVEL_PAGE_OK) return status;
    const uint8_t* a = reinterpret_cast<const uint8_t*>(arena_.data());
    const int32_t* head = reinterpret_cast<const int32_t*>(a);
    const bool fitted = head[kFit] != 0;
    // Looked up a second time because page() checks this array but has no field of OrvelPage to
    // return it in. It cannot be null here, as page() has succeeded on the same bytes.
    const double* realXY = fitted ? arrayAt<double>(a, bytes, head, kAtRealXY, 2 * p.pointCount) : nullptr;
    OrvelPageChannels channels;
    if (int status = this->channels(bytes, p.strokeCount, channels); status != ORVEL_PAGE_OK) return status;
    fit_ = OrvelPageFit{};
    fit_.structSize = sizeof fit_;
    int status = fitted ? orvel_page_write_fitted(writer_, &p, realXY, &channels, &fit_, &document_)
                        : orvel_page_write_channels(writer_, &p, &channels, &document_);
    // The writer's text is copied into message_, where the layout errors also go, so message() has
    // one source for both.
    if (status != ORVEL_PAGE_OK) {
        message_ = orvel_page_writer_message(writer_);
        document_ = OrvelPageDocument{};
    }
    return status;
}

int BulkWrite::channels(size_t bytes, int64_t strokes, OrvelPageChannels& channels) {
    channels = OrvelPageChannels{};
    channels.structSize = sizeof channels;
    // Repeated from page() because this method can be called on its own and reads the head again.
    if (bytes > arenaBytes_ || bytes < kHeadFields * sizeof(int32_t)) {
        message_ = "the page's arrays do not fit the arena";
        return ORVEL_PAGE_BAD_ARGUMENT;
    }
    const uint8_t* a = reinterpret_cast<const uint8_t*>(arena_.data());
    if (!readChannels(a, bytes, reinterpret_cast<const int32_t*>(a), strokes)) return ORVEL_PAGE_BAD_ARGUMENT;
    channels.channelCount = static_cast<int64_t>(channels_.size());
    channels.channels = channels_.data();
    return ORVEL_PAGE_OK;
}

bool BulkWrite::readChannels(const uint8_t* a, size_t bytes, const int32_t* head, int64_t strokes) {
    int64_t count = head[kChannels];
    const int32_t* heads = arrayAt<int32_t>(a, bytes, head, kAtChannelHeads, kChannelFields * count);
    const double* scales = arrayAt<double>(a, bytes, head, kAtChannelScales, count);
    channels_.clear();
    if (count < 0 || !heads || !scales || strokes < 0) {
        message_ = "the page's channels do not fit the arena";
        return false;
    }
    // The heads and scales were found in the arena, so a count too large for it does not get this
    // far. The vector keeps its largest size, so buffers are reused from one page to the next.
    if (channelOffsets_.size() < static_cast<size_t>(count))
        channelOffsets_.resize(static_cast<size_t>(count));
    for (int64_t k = 0; k < count; ++k) {
        const int32_t* h = heads + kChannelFields * k;
        OrvelPageChannel c{};
        c.name = textAt(a, bytes, h[kNameAt], h[kNameBytes]);
        c.units = textAt(a, bytes, h[kUnitsAt], h[kUnitsBytes]);
        c.kind = h[kKind];
        c.scale = scales[k];
        const uint32_t* offsets = arrayAt<uint32_t>(a, bytes, h[kOffsetsAt], strokes + 1);
        uint32_t values = 0;
        // The number of values is the largest offset, not the last, so that no offset points past
        // the checked array. Offsets 0, 3, 3, 7 for three strokes ask for 7 values. Null offsets
        // skip the loop and are refused below.
        for (int64_t i = 0; offsets && i <= strokes; ++i) values = offsets[i] > values ? offsets[i] : values;
        c.values = arrayAt<int32_t>(a, bytes, h[kValuesAt], values);
        // A negative position means the channel has no origins, which is valid. The test below
        // therefore refuses null origins only when a position was given.
        c.origins = h[kOriginsAt] < 0 ? nullptr : arrayAt<int64_t>(a, bytes, h[kOriginsAt], strokes);
        if (!c.name || !c.units || !offsets || !c.values || (h[kOriginsAt] >= 0 && !c.origins)) {
            message_ = "the page's channels do not fit the arena";
            return false;
        }
        // Each channel widens into its own buffer, because the offsets of all channels must exist
        // together when the writer runs.
        c.offsets = widen(offsets, strokes + 1, channelOffsets_[static_cast<size_t>(k)]);
        channels_.push_back(c);
    }
    return true;
}

}  // namespace orvel_wasm
