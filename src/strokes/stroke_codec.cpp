#include "strokes/stroke_codec.h"

#include <cstring>

#include "codec/byte_stream.h"
#include "codec/fixed_point.h"
#include "strokes/stroke_kernels.h"

namespace orvel {

namespace {

// Runs are converted in chunks of a fixed size, so that the inner loops have
// a constant trip count and vectorise at the default optimisation level. A run
// that is not a multiple of the chunk ends with one more chunk aligned to its
// end, overlapping the one before (the values there are simply computed
// twice), so no value goes through a scalar tail; only runs shorter than one
// chunk do. The codes go through small local arrays, since the record bytes
// are unaligned.
constexpr size_t kChunk = 16;

// Bit patterns of the pressure limits, compared as integers: a float that is
// positive and finite orders like its bits, and integer compares vectorise
// where float compares (which may trap) do not.
constexpr int32_t kPressureFullBits = 0x3F7EF9DB;  // 0.996f
constexpr int32_t kInfinityBits = 0x7F800000;

inline int32_t bitsOf(float v) {
    int32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

inline float floatOf(int32_t b) {
    float v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

// 255 from 0.996 upward (infinity included), 0 at or below 0 and for NaN,
// else the value times 256 truncated.
inline uint8_t pressureCode(float v) {
    int32_t b = bitsOf(v);
    // Masks instead of selects keep the loop free of branches.
    int32_t insideMask = -static_cast<int32_t>((b > 0) & (b < kPressureFullBits));
    int32_t fullMask = -static_cast<int32_t>((b >= kPressureFullBits) & (b <= kInfinityBits));
    int32_t scaled = static_cast<int32_t>(floatOf(b & insideMask) * kFractionScale);
    return static_cast<uint8_t>(scaled | (fullMask & 255));
}

void encodePointChunk(const float* __restrict xy, uint8_t* __restrict xs, uint8_t* __restrict ys) {
    uint16_t cx[kChunk];
    uint16_t cy[kChunk];
    for (size_t i = 0; i < kChunk; ++i) {
        cx[i] = fixedCode(xy[2 * i], kCoordScale);
        cy[i] = fixedCode(xy[2 * i + 1], kCoordScale);
    }
    std::memcpy(xs, cx, sizeof cx);
    std::memcpy(ys, cy, sizeof cy);
}

void decodePointChunk(const uint8_t* __restrict xs, const uint8_t* __restrict ys, float* __restrict xy) {
    uint16_t cx[kChunk];
    uint16_t cy[kChunk];
    std::memcpy(cx, xs, sizeof cx);
    std::memcpy(cy, ys, sizeof cy);
    for (size_t i = 0; i < kChunk; ++i) {
        xy[2 * i] = static_cast<float>(cx[i]) * kCoordUnit;
        xy[2 * i + 1] = static_cast<float>(cy[i]) * kCoordUnit;
    }
}

void encodePressureChunk(const float* __restrict values, uint8_t* __restrict out) {
    for (size_t i = 0; i < kChunk; ++i) out[i] = pressureCode(values[i]);
}

void decodePressureChunk(const uint8_t* __restrict in, float* __restrict values) {
    for (size_t i = 0; i < kChunk; ++i) values[i] = static_cast<float>(in[i]) * kFractionUnit;
}

// Calls chunk(start) for chunk starts covering 0 .. n-1 (n >= kChunk).
template <typename Chunk>
void forEachChunk(size_t n, Chunk chunk) {
    size_t base = 0;
    for (; base + kChunk <= n; base += kChunk) chunk(base);
    if (base < n) chunk(n - kChunk);
}

}  // namespace

void encodePointsPortable(const float* xy, size_t n, uint8_t* out) {
    uint8_t* ys = out + 2 * n;
    if (n < kChunk) {
        for (size_t i = 0; i < n; ++i) {
            storeU16(out + 2 * i, fixedCode(xy[2 * i], kCoordScale));
            storeU16(ys + 2 * i, fixedCode(xy[2 * i + 1], kCoordScale));
        }
        return;
    }
    forEachChunk(n, [&](size_t base) { encodePointChunk(xy + 2 * base, out + 2 * base, ys + 2 * base); });
}

void decodePointsPortable(const uint8_t* in, size_t n, float* xy) {
    const uint8_t* ys = in + 2 * n;
    if (n < kChunk) {
        for (size_t i = 0; i < n; ++i) {
            xy[2 * i] = static_cast<float>(loadU16(in + 2 * i)) * kCoordUnit;
            xy[2 * i + 1] = static_cast<float>(loadU16(ys + 2 * i)) * kCoordUnit;
        }
        return;
    }
    forEachChunk(n, [&](size_t base) { decodePointChunk(in + 2 * base, ys + 2 * base, xy + 2 * base); });
}

void encodePressurePortable(const float* values, size_t n, uint8_t* out) {
    if (n < kChunk) {
        for (size_t i = 0; i < n; ++i) out[i] = pressureCode(values[i]);
        return;
    }
    forEachChunk(n, [&](size_t base) { encodePressureChunk(values + base, out + base); });
}

void decodePressurePortable(const uint8_t* in, size_t n, float* values) {
    if (n < kChunk) {
        for (size_t i = 0; i < n; ++i) values[i] = static_cast<float>(in[i]) * kFractionUnit;
        return;
    }
    forEachChunk(n, [&](size_t base) { decodePressureChunk(in + base, values + base); });
}

namespace {

bool alwaysRunnable() { return true; }

const StrokeCodec kVariants[] = {
    // The portable encoders make no use of slack, nor its short decoders of reach.
    {"portable", alwaysRunnable, encodePointsPortable, decodePointsPortable, encodePressurePortable,
     decodePressurePortable, encodePointsPortable, encodePressurePortable, decodePointsPortable,
     decodePressurePortable},
    {"wasm-simd128", wasmSimdRunnable, encodePointsPortable, decodePointsWasmSimd, encodePressurePortable,
     decodePressureWasmSimd, encodePointsPortable, encodePressurePortable, decodePointsWasmSimd,
     decodePressureWasmSimd},
    {"avx2", avx2Runnable, encodePointsAvx2, decodePointsAvx2, encodePressureAvx2, decodePressureAvx2,
     encodePointsWithSlackAvx2, encodePressureWithSlackAvx2, decodeShortPointsAvx2, decodeShortPressureAvx2},
};

constexpr size_t kVariantCount = sizeof kVariants / sizeof kVariants[0];

}  // namespace

const StrokeCodec* strokeCodecVariants(size_t* count) {
    *count = kVariantCount;
    return kVariants;
}

const StrokeCodec& widestRunnableStrokeCodec() {
    size_t k = kVariantCount;
    while (--k != 0 && !kVariants[k].runnable()) {
    }
    return kVariants[k];
}

}  // namespace orvel
