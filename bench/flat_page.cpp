/*
 * Flattens an ink page into parallel arrays: a root container at index 0, then one container per
 * group, whose strokes append their points and pressure and refer back to it by index.
 */
#include "flat_page.h"

namespace orvel_bench {

FlatPage makeFlatPage(const InkPage& page) {
    FlatPage f;
    f.containerTag.push_back(Orvel::ROOT_TAG);
    f.containerParent.push_back(-1);
    f.containerTransform.push_back(-1);
    f.containerAttributeFlags.push_back(0);
    f.containerAttributeInt.push_back(0);
    f.containerAttributeFraction.push_back(0.0f);
    for (const InkGroup& g : page.groups) {
        int32_t c = static_cast<int32_t>(f.containerTag.size());
        f.containerTag.push_back(INK_CONTAINER_TAG);
        f.containerParent.push_back(0);
        // The index of the transform appended on the next line, six floats each: with 12 floats
        // stored it is 2. It has to be taken before the insert.
        f.containerTransform.push_back(static_cast<int32_t>(f.transformOwn.size() / 6));
        f.transformOwn.insert(f.transformOwn.end(), g.transform.begin(), g.transform.begin() + 6);
        f.containerAttributeFlags.push_back(ORVEL_PAGE_HAS_INT | ORVEL_PAGE_HAS_FRACTION);
        f.containerAttributeInt.push_back(g.attribInt);
        f.containerAttributeFraction.push_back(g.attribFraction);
        for (std::size_t s = g.firstStroke; s < g.firstStroke + g.strokeCount; ++s) {
            const InkStroke& stroke = page.strokes[s];
            f.points.insert(f.points.end(), stroke.points.begin(), stroke.points.end());
            f.pressure.insert(f.pressure.end(), stroke.pressure.begin(), stroke.pressure.end());
            f.tags.push_back(Orvel::TAG_TRACK);
            f.strokeContainer.push_back(c);
            // A running total in points, not floats: first strokes of 3 and 5 points append 3 and
            // 8.
            f.pointOffsets.push_back(static_cast<int64_t>(f.points.size() / 2));
            f.pressureOffsets.push_back(static_cast<int64_t>(f.pressure.size()));
            f.verbOffsets.push_back(0);
        }
    }
    return f;
}

}  // namespace orvel_bench
