// Fixed-point conversions of the ink format, so that the peers (protobuf, the
// decode floor) store and read back exactly what Orvel stores: coordinates in
// steps of 1/16 in 16 bits (the library's own code, codec/fixed_point.h),
// pressure in steps of 1/256 in one byte.
#ifndef ORVEL_BENCH_FIXED_POINT_H
#define ORVEL_BENCH_FIXED_POINT_H

#include <cmath>
#include <cstdint>

#include "codec/fixed_point.h"

namespace orvel_bench {

constexpr float COORD_STEP = orvel::kCoordUnit;
constexpr float PRESSURE_STEP = orvel::kFractionUnit;
constexpr float PRESSURE_TOP = 0.996f;

// x * 16 truncated toward zero, low 16 bits; NaN and out-of-range give 0.
inline std::uint16_t encodeCoordinate(float x) { return orvel::fixedCode(x, orvel::kCoordScale); }

inline float decodeCoordinate(std::uint32_t code) { return static_cast<float>(code) * COORD_STEP; }

// 255 from 0.996 upward, 0 at or below 0 (and for NaN), else v * 256 truncated.
inline std::uint8_t encodePressure(float v) {
    if (v >= PRESSURE_TOP) {
        return 255;
    }
    if (!(v > 0.0f)) {
        return 0;
    }
    return static_cast<std::uint8_t>(static_cast<int>(v * 256.0f));
}

inline float decodePressure(std::uint32_t code) { return static_cast<float>(code) * PRESSURE_STEP; }

// The fractional draw attribute: x * 256 truncated toward zero, low 16 bits.
inline std::uint16_t encodeFraction(float x) { return orvel::fixedCode(x, orvel::kFractionScale); }

inline float decodeFraction(std::uint32_t code) { return static_cast<float>(code) * PRESSURE_STEP; }

}  // namespace orvel_bench

#endif  // ORVEL_BENCH_FIXED_POINT_H
