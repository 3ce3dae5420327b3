// The variants of the stroke conversions (see stroke_codec.h), each with the
// contract of the function of the same name there.
#ifndef ORVEL_STROKES_STROKE_KERNELS_H
#define ORVEL_STROKES_STROKE_KERNELS_H

#include <cstddef>
#include <cstdint>

namespace orvel {

// Plain C++, for any target (vectorised by the compiler where it can).
void encodePointsPortable(const float* xy, size_t n, uint8_t* out);
void decodePointsPortable(const uint8_t* in, size_t n, float* xy);
void encodePressurePortable(const float* values, size_t n, uint8_t* out);
void decodePressurePortable(const uint8_t* in, size_t n, float* values);

// AVX2: eight points or values per step. Built on x86-64 ELF targets
// only: function multi-versioning needs the toolchains' target attributes
// and processor feature test there. Elsewhere (32-bit, Windows) these fall
// back to the portable variant and avx2Runnable() is false.
bool avx2Runnable();
void encodePointsAvx2(const float* xy, size_t n, uint8_t* out);
void decodePointsAvx2(const uint8_t* in, size_t n, float* xy);
void encodePressureAvx2(const float* values, size_t n, uint8_t* out);
void decodePressureAvx2(const uint8_t* in, size_t n, float* values);
// Runs shorter than eight in one step, whose stores reach into the slack.
void encodePointsWithSlackAvx2(const float* xy, size_t n, uint8_t* out);
void encodePressureWithSlackAvx2(const float* values, size_t n, uint8_t* out);
// Runs shorter than eight in one step of whole loads and masked stores.
void decodeShortPointsAvx2(const uint8_t* in, size_t n, float* xy);
void decodeShortPressureAvx2(const uint8_t* in, size_t n, float* values);

// WebAssembly SIMD (modules built with -msimd128): the decoders, eight
// points or values per step; elsewhere the portable ones, and
// wasmSimdRunnable() is false.
bool wasmSimdRunnable();
void decodePointsWasmSimd(const uint8_t* in, size_t n, float* xy);
void decodePressureWasmSimd(const uint8_t* in, size_t n, float* values);

}  // namespace orvel

#endif
