/*
 * Reads one input twice, by the direct walk and by the event walk, and calls fail() wherever the
 * two disagree on the outcome or on the page. A document that both refuse alike ends the check. An
 * accepted page goes on through the writer: the document written must read back with the same
 * strokes and channels, and writing that reading again must give identical bytes. The page is then
 * written with coordinates in another range, and each point read back is held against the reported
 * step. The comparison helpers return an empty string for equality and otherwise words that
 * complete the failure message.
 */
#include "page_check.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "OrvelPage.h"
#include "fit/coord_fit.h"
#include "page/page_reader.h"
#include "page/page_writer.h"
#include "walk.h"

namespace orvel_fuzz {

namespace {

// n counts elements, not bytes. The zero test comes first, so the pointers of an empty array are
// not handed to memcmp. Comparing bytes makes a NaN equal to the same NaN and tells 0.0 from -0.0.
template <typename T>
bool sameArray(const T* a, const T* b, int64_t n) {
    return n == 0 || std::memcmp(a, b, static_cast<size_t>(n) * sizeof(T)) == 0;
}

// Every array of two pages, bit for bit (NaN transforms included).
std::string difference(const OrvelPage& a, const OrvelPage& b) {
    // The counts must agree before any array is touched, because a's counts serve as the lengths
    // for both pages below.
    if (a.strokeCount != b.strokeCount || a.pointCount != b.pointCount ||
        a.pressureCount != b.pressureCount || a.verbCount != b.verbCount ||
        a.containerCount != b.containerCount || a.transformCount != b.transformCount)
        return "counts";
    int64_t s = a.strokeCount, c = a.containerCount, t = a.transformCount;
    // A point is two values, so 3 points compare 6 of them.
    if (!sameArray(a.points, b.points, 2 * a.pointCount) ||
        !sameArray(a.pressure, b.pressure, a.pressureCount) || !sameArray(a.verbs, b.verbs, a.verbCount))
        return "values";
    // Offset arrays hold one entry more than there are strokes, the last being the end of the last
    // stroke. With no strokes, that single entry is still compared.
    if (!sameArray(a.pointOffsets, b.pointOffsets, s + 1) ||
        !sameArray(a.pressureOffsets, b.pressureOffsets, s + 1) ||
        !sameArray(a.verbOffsets, b.verbOffsets, s + 1) || !sameArray(a.tags, b.tags, s) ||
        !sameArray(a.strokeContainer, b.strokeContainer, s))
        return "strokes";
    if (!sameArray(a.attributeFlags, b.attributeFlags, s) || !sameArray(a.attributeInt, b.attributeInt, s) ||
        !sameArray(a.attributeFraction, b.attributeFraction, s) ||
        !sameArray(a.strokeTransform, b.strokeTransform, s))
        return "what the strokes are under";
    if (!sameArray(a.containerTag, b.containerTag, c) ||
        !sameArray(a.containerParent, b.containerParent, c) ||
        !sameArray(a.containerTransform, b.containerTransform, c) ||
        !sameArray(a.containerAttributeFlags, b.containerAttributeFlags, c) ||
        !sameArray(a.containerAttributeInt, b.containerAttributeInt, c) ||
        !sameArray(a.containerAttributeFraction, b.containerAttributeFraction, c))
        return "containers";
    // Each transform takes six components in both arrays, so the lengths are 6 * t.
    if (!sameArray(a.transformOwn, b.transformOwn, 6 * t) ||
        !sameArray(a.transformMatrix, b.transformMatrix, 6 * t))
        return "transforms";
    return "";
}

// Every channel of two pages of `strokes` strokes, bit for bit.
std::string channelDifference(const OrvelPageChannels& a, const OrvelPageChannels& b, int64_t strokes) {
    // One stroke count sizes the arrays of both sides, so the caller has to know that both pages
    // have that many strokes.
    if (a.channelCount != b.channelCount) return "channel count";
    for (int64_t i = 0; i < a.channelCount; ++i) {
        const OrvelPageChannel& x = a.channels[i];
        const OrvelPageChannel& y = b.channels[i];
        // The scale is compared by its bits, so a NaN scale matches itself.
        if (std::strcmp(x.name, y.name) != 0 || std::strcmp(x.units, y.units) != 0 || x.kind != y.kind ||
            std::memcmp(&x.scale, &y.scale, sizeof x.scale) != 0)
            return "channel " + std::to_string(i) + "'s head";
        // The order matters: once the offsets are known to be equal, x.offsets[strokes] is the
        // number of values on both sides. Values are compared as 32-bit words whatever the
        // channel's kind, which again keeps NaN payloads exact.
        if (!sameArray(x.offsets, y.offsets, strokes + 1) || !sameArray(x.origins, y.origins, strokes) ||
            !sameArray(static_cast<const uint32_t*>(x.values), static_cast<const uint32_t*>(y.values),
                       x.offsets[strokes]))
            return "channel " + std::to_string(i) + "'s values";
    }
    return "";
}

// The struct goes in with its own size in the first field and nothing else set; the reader fills
// in the rest.
OrvelPageChannels channelsOf(const orvel::PageReader& r) {
    OrvelPageChannels c{sizeof(OrvelPageChannels), 0, nullptr};
    r.describeChannels(c);
    return c;
}

// The page's points as real coordinates in another range, written fitted:
// they must read back within half the reported step.
void checkFittedWrite(const OrvelPage& page, const OrvelPageChannels& channels) {
    // Starts at 1 because container 0 has its own test below. An index of 0 or more means the
    // container has a transform; a negative one means it has none.
    for (int64_t c = 1; c < page.containerCount; ++c) {
        if (page.containerTransform[c] >= 0) return;  // refused: the map goes on the body
    }
    if (page.containerTransform[0] >= 0) return;  // (composed and rounded to floats)
    // Even entries are x and odd ones y, and only y is shifted. A page point (2, 4) becomes (74.5,
    // -99851), so the two axes cover clearly different ranges.
    std::vector<double> real(static_cast<size_t>(2 * page.pointCount));
    for (size_t i = 0; i < real.size(); ++i)
        real[i] = page.points[i] * 37.25 - 1.0e5 * static_cast<double>(i % 2);
    orvel::PageWriter writer;
    orvel::CoordFit fit;
    // The fit is an output here. The mapped write below takes it as its input, and its step sets
    // the tolerance for the points read back.
    int result = writer.writeFitted(page, real.data(), &channels, fit);
    if (result != ORVEL_PAGE_OK) fail("fitted write: refused a page that writes: " + writer.message());
    OrvelPageDocument out;
    writer.describe(out);
    // The same map given: the same bytes.
    orvel::PageWriter mapped;
    if (mapped.writeMapped(page, real.data(), &channels, fit) != ORVEL_PAGE_OK)
        fail("mapped write: refused the map of the fit: " + mapped.message());
    OrvelPageDocument again;
    mapped.describe(again);
    // The sizes are compared first, so memcmp stays inside both documents.
    if (again.size != out.size || std::memcmp(again.data, out.data, static_cast<size_t>(out.size)) != 0)
        fail("mapped write: the map of the fit writes other bytes");
    orvel::PageReader back;
    // No image or text pool is passed, so the written document has to read on its own.
    if (back.read(out.data, static_cast<int32_t>(out.size), nullptr, 0, nullptr, 0) != ORVEL_PAGE_OK)
        fail("fitted write: the page written does not read: " + back.message());
    OrvelPage p;
    back.describe(p);
    // real is indexed by the points read back, so their number must match before the loop runs.
    if (p.pointCount != page.pointCount) fail("fitted write: the points read back are others");
    for (int64_t s = 0; s < p.strokeCount; ++s) {
        // Matrices lie six doubles apart. Only m[0], m[2], m[4] and m[5] are used below, a scale
        // and a shift for each axis, so the check counts on a map without rotation or shear.
        const double* m = p.transformMatrix + 6 * p.strokeTransform[s];
        for (int64_t k = p.pointOffsets[s]; k < p.pointOffsets[s + 1]; ++k) {
            double x = m[0] * p.points[2 * k] + m[2] - real[static_cast<size_t>(2 * k)];
            double y = m[4] * p.points[2 * k + 1] + m[5] - real[static_cast<size_t>(2 * k + 1)];
            // Half a step, and the rounding of the doubles compared.
            double tolerance = fit.step() / 2 * (1 + 1e-9) +
                               1e-12 * std::fabs(real[static_cast<size_t>(2 * k)]) +
                               1e-12 * std::fabs(real[static_cast<size_t>(2 * k + 1)]);
            // With a step of 0.5 the tolerance starts at 0.25, and a coordinate of -99851 adds
            // about 1e-7 for rounding. Both coordinates feed one tolerance, which is applied to
            // each axis.
            if (std::fabs(x) > tolerance || std::fabs(y) > tolerance)
                fail("fitted write: point " + std::to_string(k) + " comes back beyond half a step");
        }
    }
    if (!channelDifference(channelsOf(back), channels, p.strokeCount).empty())
        fail("fitted write: the channels read back are others");
}

}  // namespace

// Both readers get the same buffers and differ only in the walk. Result, message and offset are
// compared before the result is looked at, so a refusal has to be identical in all of them. A
// mismatch does not return, since fail() aborts.
void checkPage(const uint8_t* document, int32_t size, const uint8_t* images, int32_t imageSize,
               const uint16_t* texts, int32_t textUnits) {
    orvel::PageReader direct;
    orvel::PageReader events;
    int a = direct.read(document, size, images, imageSize, texts, textUnits);
    int b = events.read(document, size, images, imageSize, texts, textUnits,
                        orvel::PageReader::Walk::kEventsOnly);
    if (a != b || direct.message() != events.message() || direct.offset() != events.offset() ||
        direct.offsetInImages() != events.offsetInImages())
        fail("bulk read: the direct walk gives result " + std::to_string(a) + " \"" + direct.message() +
             "\" at " + std::to_string(direct.offset()) + ", the event walk " + std::to_string(b) + " \"" +
             events.message() + "\" at " + std::to_string(events.offset()));
    if (a != ORVEL_PAGE_OK) {
        if (a != ORVEL_PAGE_DAMAGED || direct.message().empty())
            fail("bulk read: a failure without a message");
        // The offset counts within the image pool or the document, as offsetInImages() tells. The
        // end itself is allowed: for a document of 10 bytes, 0 to 10 pass.
        if (direct.offset() < 0 || direct.offset() > (direct.offsetInImages() ? imageSize : size))
            fail("bulk read: an offset outside the bytes given: " + std::to_string(direct.offset()));
        return;
    }
    OrvelPage pa, pb;
    direct.describe(pa);
    events.describe(pb);
    std::string diff = difference(pa, pb);
    if (!diff.empty()) fail("bulk read: the direct walk and the event walk differ in their " + diff);
    OrvelPageChannels ca = channelsOf(direct);
    // Uses the stroke count of pa for both sides, which difference() has just shown to be equal.
    diff = channelDifference(ca, channelsOf(events), pa.strokeCount);
    if (!diff.empty()) fail("bulk read: the direct walk and the event walk differ in their " + diff);

    // What reads writes (unless refused as something that would not read
    // back), and what is written reads.
    orvel::PageWriter writer;
    // A refusal here also skips the fitted write. checkFittedWrite therefore sees only pages the
    // plain write accepts, which is why it treats a refusal as a finding.
    if (writer.write(pa, &ca) != ORVEL_PAGE_OK) return;
    OrvelPageDocument out;
    writer.describe(out);
    orvel::PageReader again;
    if (again.read(out.data, static_cast<int32_t>(out.size), nullptr, 0, nullptr, 0) != ORVEL_PAGE_OK)
        fail("bulk write: the page written does not read: " + again.message());
    OrvelPage pc;
    again.describe(pc);
    // The stroke count is tested first because it bounds the tag comparison. Coordinates and
    // pressures are not compared with the source page here.
    if (pc.strokeCount != pa.strokeCount || !sameArray(pc.verbs, pa.verbs, pa.verbCount) ||
        !sameArray(pc.tags, pa.tags, pa.strokeCount))
        fail("bulk write: the page written reads back with other strokes");
    OrvelPageChannels cc = channelsOf(again);
    if (!channelDifference(cc, ca, pa.strokeCount).empty())
        fail("bulk write: the page written reads back with other channels");
    // What the writer wrote, read and written again, is the same bytes.
    std::vector<uint8_t> first(out.data, out.data + out.size);
    orvel::PageWriter second;
    if (second.write(pc, &cc) != ORVEL_PAGE_OK)
        fail("bulk write: a page it wrote is refused: " + second.message());
    // Reuses out for the second document; the first one was copied into a vector beforehand so
    // that both can be compared.
    second.describe(out);
    if (static_cast<size_t>(out.size) != first.size() ||
        std::memcmp(out.data, first.data(), first.size()) != 0)
        fail("bulk write: a page it wrote, read back, writes other bytes");
    // Starts again from the page first read, not from the one written and read back.
    checkFittedWrite(pa, ca);
}

}  // namespace orvel_fuzz
