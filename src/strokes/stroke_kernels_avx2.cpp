// The AVX2 variant of the stroke conversions: eight points (or values) per
// step in 256-bit registers. A run of at least eight ends with one more step
// aligned to its end, overlapping the one before (those values are simply
// computed twice); shorter runs take the portable loops. Every operation is
// the portable one's: integer to float conversions of 16-bit codes and
// products with powers of two are exact, and the codes of the encoders come
// from the same range tests and truncations.
#include "strokes/stroke_kernels.h"

#if defined(__x86_64__) && !defined(_WIN32) && defined(__GNUC__)

#include <immintrin.h>

#include "codec/fixed_point.h"

namespace orvel {

namespace {

constexpr size_t kStep = 8;

// Bit patterns of the pressure limits (as in the portable variant, compared
// as integers): 0.996f, and infinity plus one for a "not above" test.
constexpr int kPressureFullBits = 0x3F7EF9DB;
constexpr int kAboveInfinityBits = 0x7F800001;

// The 16-bit codes of eight products (in the low halves of 32-bit lanes):
// 0 for a product outside the 32-bit signed range or not a number, else the
// product truncated toward zero.
__attribute__((target("avx2"), always_inline)) inline __m256i fixedCodes(__m256 v, __m256 scale) {
    __m256 product = _mm256_mul_ps(v, scale);
    // Ordered compares: false for NaN.
    __m256 low = _mm256_cmp_ps(product, _mm256_set1_ps(-2147483648.0f), _CMP_GE_OQ);
    __m256 high = _mm256_cmp_ps(product, _mm256_set1_ps(2147483648.0f), _CMP_LT_OQ);
    __m256 safe = _mm256_and_ps(product, _mm256_and_ps(low, high));
    return _mm256_and_si256(_mm256_cvttps_epi32(safe), _mm256_set1_epi32(0xFFFF));
}

// Eight pressure codes in 32-bit lanes (see the portable pressureCode).
__attribute__((target("avx2"), always_inline)) inline __m256i pressureCodes(__m256 v) {
    __m256i bits = _mm256_castps_si256(v);
    __m256i full = _mm256_set1_epi32(kPressureFullBits);
    __m256i inside =
        _mm256_and_si256(_mm256_cmpgt_epi32(bits, _mm256_setzero_si256()), _mm256_cmpgt_epi32(full, bits));
    __m256i top = _mm256_and_si256(_mm256_cmpgt_epi32(bits, _mm256_sub_epi32(full, _mm256_set1_epi32(1))),
                                   _mm256_cmpgt_epi32(_mm256_set1_epi32(kAboveInfinityBits), bits));
    __m256 kept = _mm256_castsi256_ps(_mm256_and_si256(bits, inside));
    __m256i scaled = _mm256_cvttps_epi32(_mm256_mul_ps(kept, _mm256_set1_ps(kFractionScale)));
    return _mm256_or_si256(scaled, _mm256_and_si256(top, _mm256_set1_epi32(255)));
}

// One step of each conversion: the eight points or values from i on.

// The codes of the eight points whose floats are in `first` (x0 y0 .. x3 y3)
// and `second` (x4 y4 .. x7 y7), stored at xs and ys.
__attribute__((target("avx2"), always_inline)) inline void storePointCodes(__m256 first, __m256 second,
                                                                           uint8_t* xs, uint8_t* ys) {
    const __m256 scale = _mm256_set1_ps(kCoordScale);
    const __m256i split = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    // Each regrouped as four x then four y.
    __m256 a = _mm256_permutevar8x32_ps(first, split);
    __m256 b = _mm256_permutevar8x32_ps(second, split);
    __m256i cx = fixedCodes(_mm256_permute2f128_ps(a, b, 0x20), scale);
    __m256i cy = fixedCodes(_mm256_permute2f128_ps(a, b, 0x31), scale);
    // The codes fit 16 bits, so the saturating pack keeps them; it packs
    // within halves, which the permute puts back in order: x0..x7, y0..y7.
    __m256i codes = _mm256_permute4x64_epi64(_mm256_packus_epi32(cx, cy), 0xD8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(xs), _mm256_castsi256_si128(codes));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(ys), _mm256_extracti128_si256(codes, 1));
}

__attribute__((target("avx2"), always_inline)) inline void encodePointStep(const float* xy, uint8_t* xs,
                                                                           uint8_t* ys, size_t i) {
    storePointCodes(_mm256_loadu_ps(xy + 2 * i), _mm256_loadu_ps(xy + 2 * i + 8), xs + 2 * i, ys + 2 * i);
}

// Lanes 0 .. k-1 on (all bits set), the others off, for masked loads.
__attribute__((target("avx2"), always_inline)) inline __m256i firstLanes(int k) {
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(k), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

__attribute__((target("avx2"), always_inline)) inline void decodePointStep(const uint8_t* xs,
                                                                           const uint8_t* ys, float* xy,
                                                                           size_t i) {
    const __m256 unit = _mm256_set1_ps(kCoordUnit);
    __m128i cx = _mm_loadu_si128(reinterpret_cast<const __m128i*>(xs + 2 * i));
    __m128i cy = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ys + 2 * i));
    __m256 x = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(cx)), unit);
    __m256 y = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(cy)), unit);
    // x0 y0 x1 y1 | x4 y4 x5 y5 and x2 y2 x3 y3 | x6 y6 x7 y7.
    __m256 low = _mm256_unpacklo_ps(x, y);
    __m256 high = _mm256_unpackhi_ps(x, y);
    _mm256_storeu_ps(xy + 2 * i, _mm256_permute2f128_ps(low, high, 0x20));
    _mm256_storeu_ps(xy + 2 * i + 8, _mm256_permute2f128_ps(low, high, 0x31));
}

__attribute__((target("avx2"), always_inline)) inline void storePressureCodes(__m256 values, uint8_t* out) {
    __m256i codes = pressureCodes(values);
    // Codes 0 to 255: both saturating packs keep them.
    __m128i words = _mm_packus_epi32(_mm256_castsi256_si128(codes), _mm256_extracti128_si256(codes, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(words, words));
}

__attribute__((target("avx2"), always_inline)) inline void encodePressureStep(const float* values,
                                                                              uint8_t* out, size_t i) {
    storePressureCodes(_mm256_loadu_ps(values + i), out + i);
}

__attribute__((target("avx2"), always_inline)) inline void decodePressureStep(const uint8_t* in,
                                                                              float* values, size_t i) {
    const __m256 unit = _mm256_set1_ps(kFractionUnit);
    __m128i codes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + i));
    _mm256_storeu_ps(values + i, _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(codes)), unit));
}

}  // namespace

bool avx2Runnable() {
    // The feature test also checks that the system saves the wide registers.
    return __builtin_cpu_supports("avx2");
}

// Each loop takes the steps at 0, 8, ... and, when n is not a multiple of 8,
// one more at n - 8. (Written out in each function: a lambda would not be
// built for the instruction set of the function around it.)

__attribute__((target("avx2"))) void encodePointsAvx2(const float* xy, size_t n, uint8_t* out) {
    if (n < kStep) {
        encodePointsPortable(xy, n, out);
        return;
    }
    uint8_t* ys = out + 2 * n;
    size_t i = 0;
    for (; i + kStep <= n; i += kStep) encodePointStep(xy, out, ys, i);
    if (i < n) encodePointStep(xy, out, ys, n - kStep);
}

// A run shorter than eight: the floats it has are loaded under a mask (the
// others read as zeros, never touched in memory), and the whole step is
// stored: the x codes first, whose store the y codes then overwrite past the
// x block, and the y codes, whose store reaches past the run into the slack
// (at most 14 bytes).
__attribute__((target("avx2"))) void encodePointsWithSlackAvx2(const float* xy, size_t n, uint8_t* out) {
    if (n >= kStep) {
        encodePointsAvx2(xy, n, out);
        return;
    }
    if (n == 0) return;
    int values = static_cast<int>(2 * n);
    __m256 first = _mm256_maskload_ps(xy, firstLanes(values));
    __m256 second = _mm256_maskload_ps(xy + 8, firstLanes(values - 8));
    storePointCodes(first, second, out, out + 2 * n);
}

// As above: one masked load, and a store of eight codes (at most 7 bytes of slack).
__attribute__((target("avx2"))) void encodePressureWithSlackAvx2(const float* values, size_t n,
                                                                 uint8_t* out) {
    if (n >= kStep) {
        encodePressureAvx2(values, n, out);
        return;
    }
    if (n == 0) return;
    storePressureCodes(_mm256_maskload_ps(values, firstLanes(static_cast<int>(n))), out);
}

// A run shorter than eight whose input may be read past its end (see
// decodeShortPoints): eight codes loaded from each block, only the run's
// floats stored. The lanes of the second store are all off up to four points,
// where it goes to xy itself.
__attribute__((target("avx2"))) void decodeShortPointsAvx2(const uint8_t* in, size_t n, float* xy) {
    const __m256 unit = _mm256_set1_ps(kCoordUnit);
    __m128i cx = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    __m128i cy = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * n));
    __m256 x = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(cx)), unit);
    __m256 y = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(cy)), unit);
    __m256 low = _mm256_unpacklo_ps(x, y);
    __m256 high = _mm256_unpackhi_ps(x, y);
    int values = static_cast<int>(2 * n);
    _mm256_maskstore_ps(xy, firstLanes(values), _mm256_permute2f128_ps(low, high, 0x20));
    _mm256_maskstore_ps(xy + (n > 4 ? 8 : 0), firstLanes(values - 8),
                        _mm256_permute2f128_ps(low, high, 0x31));
}

__attribute__((target("avx2"))) void decodeShortPressureAvx2(const uint8_t* in, size_t n, float* values) {
    const __m256 unit = _mm256_set1_ps(kFractionUnit);
    __m128i codes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in));
    __m256 v = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(codes)), unit);
    _mm256_maskstore_ps(values, firstLanes(static_cast<int>(n)), v);
}

__attribute__((target("avx2"))) void decodePointsAvx2(const uint8_t* in, size_t n, float* xy) {
    if (n < kStep) {
        decodePointsPortable(in, n, xy);
        return;
    }
    const uint8_t* ys = in + 2 * n;
    size_t i = 0;
    for (; i + kStep <= n; i += kStep) decodePointStep(in, ys, xy, i);
    if (i < n) decodePointStep(in, ys, xy, n - kStep);
}

__attribute__((target("avx2"))) void encodePressureAvx2(const float* values, size_t n, uint8_t* out) {
    if (n < kStep) {
        encodePressurePortable(values, n, out);
        return;
    }
    size_t i = 0;
    for (; i + kStep <= n; i += kStep) encodePressureStep(values, out, i);
    if (i < n) encodePressureStep(values, out, n - kStep);
}

__attribute__((target("avx2"))) void decodePressureAvx2(const uint8_t* in, size_t n, float* values) {
    if (n < kStep) {
        decodePressurePortable(in, n, values);
        return;
    }
    size_t i = 0;
    for (; i + kStep <= n; i += kStep) decodePressureStep(in, values, i);
    if (i < n) decodePressureStep(in, values, n - kStep);
}

}  // namespace orvel

#else

namespace orvel {

bool avx2Runnable() { return false; }
void encodePointsAvx2(const float* xy, size_t n, uint8_t* out) { encodePointsPortable(xy, n, out); }
void decodePointsAvx2(const uint8_t* in, size_t n, float* xy) { decodePointsPortable(in, n, xy); }
void encodePressureAvx2(const float* values, size_t n, uint8_t* out) {
    encodePressurePortable(values, n, out);
}
void decodePressureAvx2(const uint8_t* in, size_t n, float* values) { decodePressurePortable(in, n, values); }
void encodePointsWithSlackAvx2(const float* xy, size_t n, uint8_t* out) { encodePointsPortable(xy, n, out); }
void encodePressureWithSlackAvx2(const float* values, size_t n, uint8_t* out) {
    encodePressurePortable(values, n, out);
}
void decodeShortPointsAvx2(const uint8_t* in, size_t n, float* xy) { decodePointsPortable(in, n, xy); }
void decodeShortPressureAvx2(const uint8_t* in, size_t n, float* values) {
    decodePressurePortable(in, n, values);
}

}  // namespace orvel

#endif
