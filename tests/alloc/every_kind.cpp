/*
 * Produces a fixed document through a serializer, copies out what the serializer holds, and
 * reduces a parser's walk over such a copy to one number. Equal digests stand for equal walks, so
 * callers compare numbers instead of events. The calls go in that order, and the input arrays are
 * constants, so each run writes the same values.
 */
#include "alloc/every_kind.h"

namespace alloc_test {

namespace {

const float kPoints[] = {1.0f, 2.0f, 3.5f, 0.25f, 100.0f, 200.5f};
const float kPressure[] = {0.25f, 0.5f, 1.0f};
const unsigned char kVerbs[] = {1, 2, 2, 3};
const float kMatrix[] = {1, 0, 10, 0, 1, 20, 0, 0, 1};
const float kRect[] = {1.5f, 2.25f, 100.0f, 200.5f};
const uint32_t kOffsets[] = {1, 2, 3};
// Eight bytes in all: the string's closing zero serves as the last one, which is why 8 may be
// written from it below.
const char kText[] = "t\0e\0x\0t";

// The multiplication makes the result depend on order, and unsigned arithmetic lets it wrap
// without undefined behaviour.
uint64_t mix(uint64_t h, int64_t v) { return h * 1000003u + static_cast<uint64_t>(v); }

uint64_t mixBytes(uint64_t h, const void* data, int length) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (int k = 0; k < length; ++k) h = mix(h, p[k]);
    return h;
}

}  // namespace

void writeEveryKind(Serializer* s) {
    // Six values make three x, y points, matched by three pressures.
    PathData track = {kPoints, 6, kPressure, 3, nullptr, 0, 0};
    PathData outline = {kPoints, 4, nullptr, 0, kVerbs, 4, 0};
    s->startDocument();
    s->writeInt(100, 300);
    s->writeFloat(112, 1.0f);
    s->writeBytes(2, kRect, 16);
    s->writeBytes(200, "top", 3);
    Orvel::writePathData(s, Orvel::TAG_TRACK, &track);
    s->startTag(57);
    s->writeInt(96, -1);
    s->writeInt(63, 7);
    s->writeFloat(126, 2.5f);
    s->writeFloat(62, 0.5f);
    s->writeBytes(255, "abc", 3);
    s->writeBytes(73, "void", 4);
    s->writeBytes(66, kOffsets, 12);
    s->writeBytes(54, kRect, 16);
    s->writeBytes(49, kMatrix, 36);
    s->writeInt(82, 5);
    s->writeFloat(81, 1.5f);
    Orvel::writePathData(s, Orvel::TAG_TRACK, &track);
    Orvel::writePathData(s, Orvel::TAG_OUTLINE, &outline);
    s->writeBytes(50, kPoints, 24);
    s->writeBytes(67, kPoints, 16);
    s->writeBytes(69, "image bytes", 11);
    s->writeBytes(70, kText, 8);
    s->startTag(72);
    s->writeInt(97, 2);
    s->startTag(58);
    s->writeInt(82, 6);
    s->writeBytes(77, "img", 3);
    s->endTag(58);
    s->endTag(72);
    s->startTag(56);
    s->writeInt(98, 3);
    s->endTag(56);
    s->startTag(70);
    s->writeBytes(78, kText, 4);
    s->endTag(70);
    s->endTag(57);
    s->endDocument();
}

Written writtenBy(Serializer* s) {
    Written w;
    // The vectors own their bytes, so the result stays valid when the serializer is reset or
    // deleted.
    w.document.assign(s->getData(), s->getData() + s->getDataSize());
    w.image.assign(s->getImageData(), s->getImageData() + s->getImageDataSize());
    w.text.assign(s->getTextData(), s->getTextData() + s->getTextDataSize());
    return w;
}

int64_t readAll(PullParser* p, const Written& w) {
    // Passing false lends the pools, so w has to outlive the walk; the document itself is copied.
    p->setImageData(w.image.data(), static_cast<int>(w.image.size()), false);
    p->setTextData(w.text.data(), static_cast<int>(w.text.size()), false);
    p->setInput(w.document.data(), static_cast<int>(w.document.size()), true);
    uint64_t h = 0;
    for (;;) {
        int event = p->next();
        h = mix(mix(h, event), p->getTag());
        if (event == Orvel::ERROR) return -1;
        // The shift clears the top bit, so a digest is never negative and cannot be mistaken for
        // the -1 of a failed walk.
        if (event == Orvel::END_DOCUMENT) return static_cast<int64_t>(h >> 1);
        if (event != Orvel::VALUE) continue;
        if (const PathData* r = Orvel::readPathData(p)) {
            h = mixBytes(h, r->pPoints, 4 * r->nPointValues);
            if (r->pPressure != nullptr) h = mixBytes(h, r->pPressure, 4 * r->nPressure);
            if (r->pVerbs != nullptr) h = mixBytes(h, r->pVerbs, r->nVerbs);
        } else if (p->getValueType() == Orvel::VALUE_BYTES) {
            h = mixBytes(h, p->getBytes(), p->getBytesLength());
        } else {
            h = mix(h, p->getInt());
        }
    }
}

}  // namespace alloc_test
