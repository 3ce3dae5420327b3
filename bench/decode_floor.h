// The limit of any reader of an ink page: converting its fixed-point blocks,
// laid out one after another as in the document (per stroke the x codes, the
// y codes, each 16 bits little-endian, then one pressure byte per point),
// into floats with no parsing at all. The loop (decode_floor_loop.cpp) is
// built with -O3 -march=native: the best plain loop this machine runs.
#ifndef ORVEL_BENCH_DECODE_FLOOR_H
#define ORVEL_BENCH_DECODE_FLOOR_H

#include "ink_page.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvel_bench {

struct FloorInput {
    std::vector<std::uint8_t> blocks;
    std::vector<std::uint32_t> lengths;  // points per stroke
    std::size_t maxLength = 0;
};

FloorInput makeFloorInput(const InkPage& page);

// Floats of one stroke, reused for every stroke (so the floor's stores stay
// in the cache, which no reader that keeps its strokes can do better than).
struct FloorScratch {
    std::vector<float> points;
    std::vector<float> pressure;
};

// Converts every stroke; returns the number of values converted.
std::size_t decodeFloor(const FloorInput& input, FloorScratch& scratch);

// The loop itself: the strokes' blocks from `in`, each stroke's floats into
// points (2 per point) and pressure (1 per point).
void decodeFloorBlocks(const std::uint8_t* in, const std::uint32_t* lengths, std::size_t strokes,
                       float* points, float* pressure);

}  // namespace orvel_bench

#endif  // ORVEL_BENCH_DECODE_FLOOR_H
