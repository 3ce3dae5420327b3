/*
 * Replays a flat list of calls, four integers each, on a serializer and copies out the document
 * and its two pools. Byte values and strokes are named by position in the input arrays, and each
 * position is checked before the serializer sees a pointer. The first bad call ends the write with
 * ok false and a message, leaving the document and pools empty. Writes that the library itself
 * refuses are told only through `lines`, with ok still true.
 */
#include "page_write.h"

#include <Orvel.h>

#include <cstring>
#include <memory>

#include "line_sink.h"

namespace orvel_wasm {

namespace {

struct SerializerDeleter {
    void operator()(Serializer* s) const { Orvel::Factory::delSerializer(s); }
};

// With offsets 0, 3, 7 and a limit of 7, index 1 gives 3 to 7, and index 2 fails because it has no
// end. Checking begin <= end keeps the callers' unsigned subtractions from wrapping.
bool rangeOf(const std::vector<uint32_t>& offsets, size_t i, size_t limit, uint32_t& begin, uint32_t& end) {
    if (i + 1 >= offsets.size()) return false;
    begin = offsets[i];
    end = offsets[i + 1];
    return begin <= end && end <= limit;
}

// The stroke of index `i`, checked against the arrays; false when its ranges
// do not lie in them.
bool strokeOf(const WriteInput& in, size_t i, bool track, PathData& pd) {
    uint32_t p0, p1, e0 = 0, e1 = 0;
    if (!rangeOf(in.offsets, i, in.points.size() / 2, p0, p1)) return false;
    // Only the array that the kind uses is checked: pressure for a track, verbs for an outline.
    if (track ? !rangeOf(in.pressureOffsets, i, in.pressure.size(), e0, e1)
              : !rangeOf(in.verbOffsets, i, in.verbs.size(), e0, e1)) {
        return false;
    }
    static const float noFloats[1] = {0};
    static const uint8_t noBytes[1] = {0};
    // Clears the fields of the other kind. The pointers set below borrow from `in`, which must
    // outlive the use of `pd`.
    pd = PathData{};
    // Offsets count points, so the float index is twice p0: point 3 starts at float 6.
    pd.pPoints = in.points.empty() ? noFloats : in.points.data() + 2 * size_t(p0);
    pd.nPointValues = static_cast<int>(2 * (p1 - p0));
    if (track) {
        pd.pPressure = in.pressure.empty() ? noFloats : in.pressure.data() + e0;
        pd.nPressure = static_cast<int>(e1 - e0);
    } else {
        pd.pVerbs = in.verbs.empty() ? noBytes : in.verbs.data() + e0;
        pd.nVerbs = static_cast<int>(e1 - e0);
    }
    return true;
}

}  // namespace

void writePage(const WriteInput& in, WriteOutput& out) {
    out = WriteOutput();
    takeLines();
    std::unique_ptr<Serializer, SerializerDeleter> serializer(Orvel::Factory::newSerializer(0));
    Serializer* s = serializer.get();
    s->startDocument();
    static const uint8_t none[1] = {0};
    // A last group of fewer than four integers is not read: 10 integers make two calls.
    for (size_t k = 0; k + kOpFields <= in.ops.size(); k += kOpFields) {
        int32_t op = in.ops[k], tag = in.ops[k + 1], a = in.ops[k + 2], b = in.ops[k + 3];
        switch (op) {
            case kStart:
                s->startTag(tag);
                break;
            case kEnd:
                s->endTag(tag);
                break;
            case kInt:
                s->writeInt(tag, a);
                break;
            case kFloat: {
                float f;
                std::memcpy(&f, &a, sizeof f);
                s->writeFloat(tag, f);
                break;
            }
            case kBytes:
                // The signs are tested before the casts, which would turn a negative into a huge
                // size. Two non-negative int32 values sum to less than 2^32, so the addition
                // cannot wrap.
                if (a < 0 || b < 0 || size_t(a) + size_t(b) > in.bytes.size()) {
                    out.ok = false;
                    out.message = "a byte value lies outside the bytes given";
                    return;
                }
                s->writeBytes(tag, b > 0 ? in.bytes.data() + a : none, b);
                break;
            case kTrack:
            case kOutline: {
                PathData pd;
                if (a < 0 || !strokeOf(in, size_t(a), op == kTrack, pd)) {
                    out.ok = false;
                    out.message = "stroke " + std::to_string(a) + " lies outside the stroke arrays";
                    return;
                }
                Orvel::writePathData(s, tag, &pd);
                break;
            }
            default:
                out.ok = false;
                out.message = "unknown write call " + std::to_string(op);
                return;
        }
    }
    s->endDocument();
    // The serializer is freed on return, so its data is copied out here, after endDocument.
    const unsigned char* d = s->getData();
    out.document.assign(d, d + s->getDataSize());
    const unsigned char* im = s->getImageData();
    out.images.assign(im, im + (s->getImageDataSize() > 0 ? s->getImageDataSize() : 0));
    const unsigned short* tx = s->getTextData();
    out.texts.assign(tx, tx + (s->getTextDataSize() > 0 ? s->getTextDataSize() : 0));
    out.lines = diagnostics(takeLines());
}

}  // namespace orvel_wasm
