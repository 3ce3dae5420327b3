#include "strokes/stroke_codec.h"

#include <cstring>

#include "strokes/fixed_point.h"

namespace orvel {

namespace {

constexpr float kPressureFull = 0.996f;

// Values are converted in chunks of a fixed size, so that the inner loops have
// a constant trip count and vectorise at the default optimisation level; the
// codes go through small local arrays, since the output is unaligned bytes.
constexpr size_t kChunk = 64;

template <size_t M>
void encodePointChunk(const float* __restrict xy, uint16_t* __restrict cx, uint16_t* __restrict cy) {
    for (size_t i = 0; i < M; ++i) {
        cx[i] = fixedCode(xy[2 * i], kCoordScale);
        cy[i] = fixedCode(xy[2 * i + 1], kCoordScale);
    }
}

template <size_t M>
void decodePointChunk(const uint16_t* __restrict cx, const uint16_t* __restrict cy, float* __restrict xy) {
    for (size_t i = 0; i < M; ++i) {
        xy[2 * i] = static_cast<float>(cx[i]) * kCoordUnit;
        xy[2 * i + 1] = static_cast<float>(cy[i]) * kCoordUnit;
    }
}

inline uint8_t pressureCode(float v) {
    // NaN fails every comparison and lands on 0.
    float inside = v < kPressureFull ? v : 0.0f;
    inside = inside > 0.0f ? inside : 0.0f;
    uint8_t scaled = static_cast<uint8_t>(static_cast<int32_t>(inside * kFractionScale));
    return v >= kPressureFull ? static_cast<uint8_t>(255) : scaled;
}

template <size_t M>
void encodePressureChunk(const float* __restrict values, uint8_t* __restrict out) {
    for (size_t i = 0; i < M; ++i) out[i] = pressureCode(values[i]);
}

template <size_t M>
void decodePressureChunk(const uint8_t* __restrict in, float* __restrict values) {
    for (size_t i = 0; i < M; ++i) values[i] = static_cast<float>(in[i]) * kFractionUnit;
}

}  // namespace

void encodePoints(const float* xy, size_t n, uint8_t* out) {
    uint16_t cx[kChunk];
    uint16_t cy[kChunk];
    size_t base = 0;
    for (; base + kChunk <= n; base += kChunk) {
        encodePointChunk<kChunk>(xy + 2 * base, cx, cy);
        std::memcpy(out + 2 * base, cx, sizeof cx);
        std::memcpy(out + 2 * n + 2 * base, cy, sizeof cy);
    }
    size_t m = n - base;
    for (size_t i = 0; i < m; ++i) {
        cx[i] = fixedCode(xy[2 * (base + i)], kCoordScale);
        cy[i] = fixedCode(xy[2 * (base + i) + 1], kCoordScale);
    }
    std::memcpy(out + 2 * base, cx, m * sizeof(uint16_t));
    std::memcpy(out + 2 * n + 2 * base, cy, m * sizeof(uint16_t));
}

void decodePoints(const uint8_t* in, size_t n, float* xy) {
    uint16_t cx[kChunk];
    uint16_t cy[kChunk];
    size_t base = 0;
    for (; base + kChunk <= n; base += kChunk) {
        std::memcpy(cx, in + 2 * base, sizeof cx);
        std::memcpy(cy, in + 2 * n + 2 * base, sizeof cy);
        decodePointChunk<kChunk>(cx, cy, xy + 2 * base);
    }
    size_t m = n - base;
    std::memcpy(cx, in + 2 * base, m * sizeof(uint16_t));
    std::memcpy(cy, in + 2 * n + 2 * base, m * sizeof(uint16_t));
    for (size_t i = 0; i < m; ++i) {
        xy[2 * (base + i)] = static_cast<float>(cx[i]) * kCoordUnit;
        xy[2 * (base + i) + 1] = static_cast<float>(cy[i]) * kCoordUnit;
    }
}

void encodePressure(const float* values, size_t n, uint8_t* out) {
    size_t base = 0;
    for (; base + kChunk <= n; base += kChunk) encodePressureChunk<kChunk>(values + base, out + base);
    for (; base < n; ++base) out[base] = pressureCode(values[base]);
}

void decodePressure(const uint8_t* in, size_t n, float* values) {
    size_t base = 0;
    for (; base + kChunk <= n; base += kChunk) decodePressureChunk<kChunk>(in + base, values + base);
    for (; base < n; ++base) values[base] = static_cast<float>(in[base]) * kFractionUnit;
}

}  // namespace orvel
