// The ink pages as the flat arrays of OrvelPage.h, as a host of the bulk
// interface holds them: every point, every pressure value, the offsets of
// each stroke, and one container per group with its attributes and its
// transform. Built once before anything is timed.
#ifndef ORVEL_BENCH_FLAT_PAGE_H
#define ORVEL_BENCH_FLAT_PAGE_H

#include "ink_page.h"

#include "support/page_input.h"

#include <cstdint>
#include <vector>

namespace orvel_bench {

// The writer's input: one vector an array, page() the OrvelPage over them.
using FlatPage = orvel_test::PageInput;

FlatPage makeFlatPage(const InkPage& page);

}  // namespace orvel_bench

#endif  // ORVEL_BENCH_FLAT_PAGE_H
