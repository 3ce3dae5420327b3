// Fixed-point codes: a float is stored as the low 16 bits of its product with
// a scale (16 for coordinates, 256 for the fractional draw attribute),
// truncated toward zero. A product outside the 32-bit signed range, or not a
// number, stores 0.
#ifndef ORVEL_CODEC_FIXED_POINT_H
#define ORVEL_CODEC_FIXED_POINT_H

#include <cstdint>

namespace orvel {

constexpr float kCoordScale = 16.0f;
constexpr float kCoordUnit = 0.0625f;
constexpr float kFractionScale = 256.0f;
constexpr float kFractionUnit = 0.00390625f;

// The 16-bit code of v times scale. The scales are powers of two, so the
// float product is exact (an overflow becomes infinity and is caught by the
// range test). Written without branches so that loops over it vectorise.
inline uint16_t fixedCode(float v, float scale) {
    float product = v * scale;
    // The comparisons are false for NaN, so NaN lands on 0 as well.
    bool inRange = product >= -2147483648.0f && product < 2147483648.0f;
    float safe = inRange ? product : 0.0f;
    return static_cast<uint16_t>(static_cast<uint32_t>(static_cast<int32_t>(safe)));
}

}  // namespace orvel

#endif
