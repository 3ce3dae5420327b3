#include "page_check.h"

#include <cstring>
#include <string>

#include "OrvelPage.h"
#include "page/page_reader.h"
#include "page/page_writer.h"
#include "walk.h"

namespace orvel_fuzz {

namespace {

template <typename T>
bool sameArray(const T* a, const T* b, int64_t n) {
    return n == 0 || std::memcmp(a, b, static_cast<size_t>(n) * sizeof(T)) == 0;
}

// Every array of two pages, bit for bit (NaN transforms included).
std::string difference(const OrvelPage& a, const OrvelPage& b) {
    if (a.strokeCount != b.strokeCount || a.pointCount != b.pointCount ||
        a.pressureCount != b.pressureCount || a.verbCount != b.verbCount ||
        a.containerCount != b.containerCount || a.transformCount != b.transformCount)
        return "counts";
    int64_t s = a.strokeCount, c = a.containerCount, t = a.transformCount;
    if (!sameArray(a.points, b.points, 2 * a.pointCount) ||
        !sameArray(a.pressure, b.pressure, a.pressureCount) || !sameArray(a.verbs, b.verbs, a.verbCount))
        return "values";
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
    if (!sameArray(a.transformOwn, b.transformOwn, 6 * t) ||
        !sameArray(a.transformMatrix, b.transformMatrix, 6 * t))
        return "transforms";
    return "";
}

}  // namespace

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
        if (direct.offset() < 0 || direct.offset() > (direct.offsetInImages() ? imageSize : size))
            fail("bulk read: an offset outside the bytes given: " + std::to_string(direct.offset()));
        return;
    }
    OrvelPage pa, pb;
    direct.describe(pa);
    events.describe(pb);
    std::string diff = difference(pa, pb);
    if (!diff.empty()) fail("bulk read: the direct walk and the event walk differ in their " + diff);

    // What reads writes (unless refused as something that would not read
    // back), and what is written reads.
    orvel::PageWriter writer;
    if (writer.write(pa) != ORVEL_PAGE_OK) return;
    OrvelPageDocument out;
    writer.describe(out);
    orvel::PageReader again;
    if (again.read(out.data, static_cast<int32_t>(out.size), nullptr, 0, nullptr, 0) != ORVEL_PAGE_OK)
        fail("bulk write: the page written does not read: " + again.message());
    OrvelPage pc;
    again.describe(pc);
    if (pc.strokeCount != pa.strokeCount || !sameArray(pc.verbs, pa.verbs, pa.verbCount) ||
        !sameArray(pc.tags, pa.tags, pa.strokeCount))
        fail("bulk write: the page written reads back with other strokes");
}

}  // namespace orvel_fuzz
