// The WebAssembly SIMD variant of the stroke decoders: eight points or
// sixteen pressure values per step in 128-bit registers, for modules built
// with -msimd128 (every engine that loads such a module runs it). A run of at
// least one step ends with one more step aligned to its end, overlapping the
// one before (pressure runs of 8 to 15 take two steps of eight); shorter runs
// take the portable loops. The encoders are the portable ones.
// The floats are the portable ones bit for bit (see below).
#include "strokes/stroke_kernels.h"

#if defined(__wasm_simd128__)

#include <wasm_simd128.h>

#include <cstring>

#include "codec/fixed_point.h"

namespace orvel {

namespace {

constexpr size_t kStep = 8;

// The floats come from their bit patterns, without a conversion or a
// product: a 16-bit code c below the bits of 2^19 (0x49000000, whose last
// mantissa bit is worth 1/16) is the float 2^19 + c/16, and subtracting 2^19
// leaves c/16 exactly. Likewise a pressure byte under the bits of 2^15
// (0x47000000, last bit 1/256). The results are the portable ones bit for
// bit (c = 0 gives +0).
constexpr float kPointBias = 524288.0f;  // 2^19
constexpr uint16_t kPointBiasHigh = 0x4900;
constexpr float kPressureBias = 32768.0f;  // 2^15
constexpr uint16_t kPressureBiasHigh = 0x4700;
// A float's last mantissa bit at a bias is the bias times 2^-23.
static_assert(kPointBias / 8388608.0f == kCoordUnit, "the point bias's last bit is one coordinate unit");
static_assert(kPressureBias / 8388608.0f == kFractionUnit,
              "the pressure bias's last bit is one pressure unit");

inline void decodePointStep(const uint8_t* xs, const uint8_t* ys, float* xy, size_t i) {
    const v128_t high = wasm_i16x8_splat(static_cast<int16_t>(kPointBiasHigh));
    const v128_t bias = wasm_f32x4_splat(kPointBias);
    v128_t cx = wasm_v128_load(xs + 2 * i);
    v128_t cy = wasm_v128_load(ys + 2 * i);
    // x0 y0 x1 y1 x2 y2 x3 y3 and x4 y4 .. x7 y7 as 16-bit codes.
    v128_t first = wasm_i16x8_shuffle(cx, cy, 0, 8, 1, 9, 2, 10, 3, 11);
    v128_t second = wasm_i16x8_shuffle(cx, cy, 4, 12, 5, 13, 6, 14, 7, 15);
    float* out = xy + 2 * i;
    wasm_v128_store(out, wasm_f32x4_sub(wasm_i16x8_shuffle(first, high, 0, 8, 1, 9, 2, 10, 3, 11), bias));
    wasm_v128_store(out + 4,
                    wasm_f32x4_sub(wasm_i16x8_shuffle(first, high, 4, 12, 5, 13, 6, 14, 7, 15), bias));
    wasm_v128_store(out + 8,
                    wasm_f32x4_sub(wasm_i16x8_shuffle(second, high, 0, 8, 1, 9, 2, 10, 3, 11), bias));
    wasm_v128_store(out + 12,
                    wasm_f32x4_sub(wasm_i16x8_shuffle(second, high, 4, 12, 5, 13, 6, 14, 7, 15), bias));
}

// Eight pressure bytes as 16-bit codes under the bias, made into floats.
inline void storePressure(v128_t words, float* out) {
    const v128_t high = wasm_i16x8_splat(static_cast<int16_t>(kPressureBiasHigh));
    const v128_t bias = wasm_f32x4_splat(kPressureBias);
    wasm_v128_store(out, wasm_f32x4_sub(wasm_i16x8_shuffle(words, high, 0, 8, 1, 9, 2, 10, 3, 11), bias));
    wasm_v128_store(out + 4,
                    wasm_f32x4_sub(wasm_i16x8_shuffle(words, high, 4, 12, 5, 13, 6, 14, 7, 15), bias));
}

inline void decodePressureStep(const uint8_t* in, float* values, size_t i) {
    storePressure(wasm_u16x8_extend_low_u8x16(wasm_v128_load64_zero(in + i)), values + i);
}

// Sixteen values from one load.
inline void decodePressureWideStep(const uint8_t* in, float* values, size_t i) {
    v128_t bytes = wasm_v128_load(in + i);
    storePressure(wasm_u16x8_extend_low_u8x16(bytes), values + i);
    storePressure(wasm_u16x8_extend_high_u8x16(bytes), values + i + 8);
}

}  // namespace

bool wasmSimdRunnable() { return true; }

void decodePointsWasmSimd(const uint8_t* in, size_t n, float* xy) {
    if (n < kStep) {
        decodePointsPortable(in, n, xy);
        return;
    }
    const uint8_t* ys = in + 2 * n;
    size_t i = 0;
    for (; i + kStep <= n; i += kStep) decodePointStep(in, ys, xy, i);
    if (i < n) decodePointStep(in, ys, xy, n - kStep);
}

void decodePressureWasmSimd(const uint8_t* in, size_t n, float* values) {
    if (n < kStep) {
        decodePressurePortable(in, n, values);
        return;
    }
    if (n < 2 * kStep) {
        decodePressureStep(in, values, 0);
        decodePressureStep(in, values, n - kStep);
        return;
    }
    size_t i = 0;
    for (; i + 2 * kStep <= n; i += 2 * kStep) decodePressureWideStep(in, values, i);
    if (i < n) decodePressureWideStep(in, values, n - 2 * kStep);
}

}  // namespace orvel

#else

namespace orvel {

bool wasmSimdRunnable() { return false; }
void decodePointsWasmSimd(const uint8_t* in, size_t n, float* xy) { decodePointsPortable(in, n, xy); }
void decodePressureWasmSimd(const uint8_t* in, size_t n, float* values) {
    decodePressurePortable(in, n, values);
}

}  // namespace orvel

#endif
