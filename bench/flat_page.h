// The ink pages as the flat arrays of OrvelPage.h, as a host of the bulk
// interface holds them: every point, every pressure value, the offsets of
// each stroke, and one container per group with its attributes and its
// transform. Built once before anything is timed.
#ifndef ORVEL_BENCH_FLAT_PAGE_H
#define ORVEL_BENCH_FLAT_PAGE_H

#include "ink_page.h"

#include <OrvelPage.h>

#include <cstdint>
#include <vector>

namespace orvel_bench {

struct FlatPage {
    std::vector<float> points, pressure, transformOwn, containerAttributeFraction;
    std::vector<int64_t> pointOffsets, pressureOffsets, verbOffsets;
    std::vector<uint8_t> tags, containerAttributeFlags;
    std::vector<int32_t> strokeContainer, containerTag, containerParent, containerTransform,
        containerAttributeInt;

    // The arrays as the writer's input (pointing into this object).
    OrvelPage page() const;
};

FlatPage makeFlatPage(const InkPage& page);

}  // namespace orvel_bench

#endif  // ORVEL_BENCH_FLAT_PAGE_H
