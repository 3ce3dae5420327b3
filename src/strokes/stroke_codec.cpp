#include "strokes/stroke_codec.h"

#include <cstring>

#include "strokes/fixed_point.h"

namespace orvel {

namespace {

// All targets are little-endian, so a 16-bit block can be moved as it lies.
static_assert(sizeof(uint16_t) == 2, "16-bit codes");

constexpr float kPressureFull = 0.996f;

}  // namespace

void encodePoints(const float* xy, size_t n, uint8_t* out) {
    // Written through a local array of codes per chunk, so the stores stay
    // plain and the conversion vectorises.
    constexpr size_t kChunk = 64;
    uint16_t cx[kChunk];
    uint16_t cy[kChunk];
    for (size_t base = 0; base < n; base += kChunk) {
        size_t m = n - base < kChunk ? n - base : kChunk;
        const float* p = xy + 2 * base;
        for (size_t i = 0; i < m; ++i) {
            cx[i] = fixedCode(p[2 * i], kCoordScale);
            cy[i] = fixedCode(p[2 * i + 1], kCoordScale);
        }
        std::memcpy(out + 2 * base, cx, m * sizeof(uint16_t));
        std::memcpy(out + 2 * n + 2 * base, cy, m * sizeof(uint16_t));
    }
}

void decodePoints(const uint8_t* in, size_t n, float* xy) {
    constexpr size_t kChunk = 64;
    uint16_t cx[kChunk];
    uint16_t cy[kChunk];
    for (size_t base = 0; base < n; base += kChunk) {
        size_t m = n - base < kChunk ? n - base : kChunk;
        std::memcpy(cx, in + 2 * base, m * sizeof(uint16_t));
        std::memcpy(cy, in + 2 * n + 2 * base, m * sizeof(uint16_t));
        float* p = xy + 2 * base;
        for (size_t i = 0; i < m; ++i) {
            p[2 * i] = static_cast<float>(cx[i]) * kCoordUnit;
            p[2 * i + 1] = static_cast<float>(cy[i]) * kCoordUnit;
        }
    }
}

void encodePressure(const float* values, size_t n, uint8_t* out) {
    for (size_t i = 0; i < n; ++i) {
        float v = values[i];
        // NaN fails both comparisons and the range of the product, giving 0.
        int32_t scaled = (v > 0.0f && v < kPressureFull) ? static_cast<int32_t>(v * kFractionScale) : 0;
        out[i] = static_cast<uint8_t>(v >= kPressureFull ? 255 : scaled);
    }
}

void decodePressure(const uint8_t* in, size_t n, float* values) {
    for (size_t i = 0; i < n; ++i) values[i] = static_cast<float>(in[i]) * kFractionUnit;
}

}  // namespace orvel
