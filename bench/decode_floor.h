// The limits of any reader of the ink page: copying its document's bytes, and
// converting its fixed-point blocks into floats with no parsing at all.
#ifndef ORVEL_BENCH_DECODE_FLOOR_H
#define ORVEL_BENCH_DECODE_FLOOR_H

#include "ink_page.h"
#include "value_sink.h"

#include <vector>

namespace orvel_bench {

struct FloorScratch {
    std::vector<float> points;
    std::vector<float> pressure;
};

// Every stroke's x, y and pressure blocks into floats, handed to the sink.
void decodeFloor(const InkPage& page, FloorScratch& scratch, ValueSink& sink);

}  // namespace orvel_bench

#endif  // ORVEL_BENCH_DECODE_FLOOR_H
