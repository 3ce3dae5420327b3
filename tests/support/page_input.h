// A page as the flat arrays of OrvelPage.h, held in vectors: the input a
// host gives the bulk writer. Shared by the page tests and the benchmarks.
#ifndef ORVEL_TESTS_SUPPORT_PAGE_INPUT_H
#define ORVEL_TESTS_SUPPORT_PAGE_INPUT_H

#include <cstdint>
#include <vector>

#include "OrvelPage.h"

namespace orvel_test {

struct PageInput {
    std::vector<float> points, pressure, transformOwn;
    std::vector<uint8_t> verbs, tags, containerAttributeFlags;
    std::vector<int64_t> pointOffsets{0}, pressureOffsets{0}, verbOffsets{0};
    std::vector<int32_t> strokeContainer, containerTag, containerParent, containerTransform,
        containerAttributeInt;
    std::vector<float> containerAttributeFraction;

    // The arrays as an OrvelPage (pointing into this object).
    OrvelPage page() const {
        OrvelPage p{};
        p.strokeCount = static_cast<int64_t>(tags.size());
        p.pointCount = static_cast<int64_t>(points.size() / 2);
        p.pressureCount = static_cast<int64_t>(pressure.size());
        p.verbCount = static_cast<int64_t>(verbs.size());
        p.containerCount = static_cast<int64_t>(containerTag.size());
        p.transformCount = static_cast<int64_t>(transformOwn.size() / 6);
        p.points = points.data();
        p.pressure = pressure.data();
        p.verbs = verbs.data();
        p.pointOffsets = pointOffsets.data();
        p.pressureOffsets = pressureOffsets.data();
        p.verbOffsets = verbOffsets.data();
        p.tags = tags.data();
        p.strokeContainer = strokeContainer.data();
        p.containerTag = containerTag.data();
        p.containerParent = containerParent.data();
        p.containerTransform = containerTransform.data();
        p.containerAttributeFlags = containerAttributeFlags.data();
        p.containerAttributeInt = containerAttributeInt.data();
        p.containerAttributeFraction = containerAttributeFraction.data();
        p.transformOwn = transformOwn.data();
        return p;
    }
};

}  // namespace orvel_test

#endif  // ORVEL_TESTS_SUPPORT_PAGE_INPUT_H
