// The inner loops of the stroke records: fixed-point coordinate and pressure
// blocks to and from floats. Plain loops over contiguous arrays without
// branches, so that the compiler vectorises them for the build's baseline
// (SSE2 on x86-64); on x86-64 Linux an AVX2 variant is built beside them and
// chosen at the first call where the machine runs it, and WebAssembly modules
// built with SIMD decode with its 128-bit instructions.
#ifndef ORVEL_STROKES_STROKE_CODEC_H
#define ORVEL_STROKES_STROKE_CODEC_H

#include <cstddef>
#include <cstdint>

namespace orvel {

// The encoders may overwrite this many bytes past the end of an output
// given with slack (see encodePointsWithSlack).
constexpr size_t kEncodeSlack = 16;

// Runs shorter than this take the short decoders when the bytes after them
// can be loaded (see decodePointsWithin): whole loads, masked stores.
constexpr size_t kShortDecodeRun = 8;
// The bytes those loads read from a points run's y block, and from a
// pressure run.
constexpr size_t kShortPointsReach = 16;
constexpr size_t kShortPressureReach = 8;

// The conversions built for one instruction set. Every variant gives the
// same bytes and the same float bits as the portable one.
struct StrokeCodec {
    const char* name;
    // Whether this machine runs the variant.
    bool (*runnable)();
    void (*encodePoints)(const float* xy, size_t n, uint8_t* out);
    void (*decodePoints)(const uint8_t* in, size_t n, float* xy);
    void (*encodePressure)(const float* values, size_t n, uint8_t* out);
    void (*decodePressure)(const uint8_t* in, size_t n, float* values);
    void (*encodePointsWithSlack)(const float* xy, size_t n, uint8_t* out);
    void (*encodePressureWithSlack)(const float* values, size_t n, uint8_t* out);
    // The decoders of a run shorter than kShortDecodeRun whose input may be
    // read beyond its end: kShortPointsReach bytes from each of the x and y
    // blocks, kShortPressureReach from the pressure bytes. They write only
    // the run's floats.
    void (*decodeShortPoints)(const uint8_t* in, size_t n, float* xy);
    void (*decodeShortPressure)(const uint8_t* in, size_t n, float* values);
};

// Every variant built into the library, the portable one first and then by
// width; *count receives their number.
const StrokeCodec* strokeCodecVariants(size_t* count);
// The widest variant this machine runs.
const StrokeCodec& widestRunnableStrokeCodec();
// The variant the functions below use, chosen at the first call and
// constant from then on.
inline const StrokeCodec& chosenStrokeCodec() {
    static const StrokeCodec& chosen = widestRunnableStrokeCodec();
    return chosen;
}

// Writes the x codes of n interleaved points and then their y codes, each
// 16 bits little-endian, to out (4n bytes).
inline void encodePoints(const float* xy, size_t n, uint8_t* out) {
    chosenStrokeCodec().encodePoints(xy, n, out);
}
// Decodes the x block and the y block of n points (4n bytes at in) into
// interleaved floats x0, y0, x1, y1, ...
inline void decodePoints(const uint8_t* in, size_t n, float* xy) {
    chosenStrokeCodec().decodePoints(in, n, xy);
}
// decodePoints of a run whose input is readable up to `end`: a short run
// with the short decoders' reach before `end` is read in one step.
inline void decodePointsWithin(const uint8_t* in, size_t n, float* xy, const uint8_t* end) {
    const StrokeCodec& c = chosenStrokeCodec();
    if (n < kShortDecodeRun && static_cast<size_t>(end - in) >= 2 * n + kShortPointsReach) {
        c.decodeShortPoints(in, n, xy);
    } else {
        c.decodePoints(in, n, xy);
    }
}
// One byte per pressure value in units of 1/256; 0.996 and above store 255.
inline void encodePressure(const float* values, size_t n, uint8_t* out) {
    chosenStrokeCodec().encodePressure(values, n, out);
}
inline void decodePressure(const uint8_t* in, size_t n, float* values) {
    chosenStrokeCodec().decodePressure(in, n, values);
}
// decodePressure of a run readable up to `end`, as decodePointsWithin.
inline void decodePressureWithin(const uint8_t* in, size_t n, float* values, const uint8_t* end) {
    const StrokeCodec& c = chosenStrokeCodec();
    if (n < kShortDecodeRun && static_cast<size_t>(end - in) >= kShortPressureReach) {
        c.decodeShortPressure(in, n, values);
    } else {
        c.decodePressure(in, n, values);
    }
}
// The encoders for an output with kEncodeSlack writable bytes past its end,
// which they may overwrite: short runs then need no scalar loop.
inline void encodePointsWithSlack(const float* xy, size_t n, uint8_t* out) {
    chosenStrokeCodec().encodePointsWithSlack(xy, n, out);
}
inline void encodePressureWithSlack(const float* values, size_t n, uint8_t* out) {
    chosenStrokeCodec().encodePressureWithSlack(values, n, out);
}

}  // namespace orvel

#endif
