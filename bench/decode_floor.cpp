/*
 * Flattens a page's fixed-point strokes into one run of bytes with a list of stroke lengths, then
 * sizes the scratch for the longest stroke and hands raw pointers to the conversion loop.
 */
#include "decode_floor.h"

#include <algorithm>

namespace orvel_bench {

FloorInput makeFloorInput(const InkPage& page) {
    FloorInput input;
    for (const FixedStroke& stroke : page.fixed) {
        const std::size_t n = stroke.x.size();
        for (std::uint16_t x : stroke.x) {
            input.blocks.push_back(static_cast<std::uint8_t>(x & 0xFF));
            input.blocks.push_back(static_cast<std::uint8_t>(x >> 8));
        }
        for (std::uint16_t y : stroke.y) {
            input.blocks.push_back(static_cast<std::uint8_t>(y & 0xFF));
            input.blocks.push_back(static_cast<std::uint8_t>(y >> 8));
        }
        input.blocks.insert(input.blocks.end(), stroke.pressure.begin(), stroke.pressure.end());
        input.lengths.push_back(static_cast<std::uint32_t>(n));
        input.maxLength = std::max(input.maxLength, n);
    }
    return input;
}

std::size_t decodeFloor(const FloorInput& input, FloorScratch& scratch) {
    scratch.points.resize(2 * input.maxLength);
    scratch.pressure.resize(input.maxLength);
    decodeFloorBlocks(input.blocks.data(), input.lengths.data(), input.lengths.size(), scratch.points.data(),
                      scratch.pressure.data());
    // A point takes 5 bytes (2 for x, 2 for y, 1 for pressure) and gives 3 floats, so 10 points
    // are 50 bytes and 30 values.
    return 3 * input.blocks.size() / 5;
}

}  // namespace orvel_bench
