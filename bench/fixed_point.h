// Fixed-point conversions of the ink format, written out plainly so that the
// peers (protobuf, the decode floor) store and read back exactly what Orvel
// stores: coordinates in steps of 1/16 in 16 bits, pressure in steps of 1/256
// in one byte.
#ifndef ORVEL_BENCH_FIXED_POINT_H
#define ORVEL_BENCH_FIXED_POINT_H

#include <cmath>
#include <cstdint>

namespace orvel_bench {

constexpr float COORD_SCALE = 16.0f;
constexpr float COORD_STEP = 0.0625f;
constexpr float PRESSURE_STEP = 0.00390625f;
constexpr float PRESSURE_TOP = 0.996f;

// x * 16 truncated toward zero, low 16 bits; NaN and out-of-range give 0.
inline std::uint16_t encodeCoordinate(float x) {
    double scaled = static_cast<double>(x) * COORD_SCALE;
    if (!(scaled > -2147483649.0 && scaled < 2147483648.0)) {
        return 0;
    }
    return static_cast<std::uint16_t>(static_cast<std::int32_t>(scaled) & 0xFFFF);
}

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
inline std::uint16_t encodeFraction(float x) {
    double scaled = static_cast<double>(x) * 256.0;
    if (!(scaled > -2147483649.0 && scaled < 2147483648.0)) {
        return 0;
    }
    return static_cast<std::uint16_t>(static_cast<std::int32_t>(scaled) & 0xFFFF);
}

inline float decodeFraction(std::uint32_t code) { return static_cast<float>(code) * PRESSURE_STEP; }

}  // namespace orvel_bench

#endif  // ORVEL_BENCH_FIXED_POINT_H
