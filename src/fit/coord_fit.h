// The coordinate fit: the one map that brings real coordinates (pixels,
// device units, 0 to 1, anything finite) into the 16-bit fixed-point codes of
// a document's points, source = 2^k * point + (tx, ty). The scale is a power
// of two and tx, ty are exact floats and multiples of the step 2^(k-4), so
// that every code maps to a source value exactly and a 32-bit float
// transform records the map without rounding. Header-only, so that the
// bulk writer and the InkML conversion share this routine.
#ifndef ORVEL_FIT_COORD_FIT_H
#define ORVEL_FIT_COORD_FIT_H

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace orvel {

struct CoordFit {
    int32_t exponent = 0;  // scale = 2^exponent
    double tx = 0, ty = 0;
    double scale() const { return std::ldexp(1.0, exponent); }
    double step() const { return std::ldexp(1.0, exponent - 4); }  // source units of one code
    bool operator==(const CoordFit& o) const = default;
};

namespace fit_detail {

// Finer steps than 2^-34 source units are of no use to any real source.
constexpr int32_t kMinExponent = -30;
constexpr int32_t kMaxExponent = 127;  // the largest power of two a float holds
// The largest code; a range may exceed it by the rounding of the arithmetic
// on its bounds (the codes are clamped to it).
constexpr double kCodes = 65535.0 * (1 + 1e-9);
constexpr double kLargestCode = 65535.0;

// The translation of one axis: the largest multiple of step that is not above
// lo and that a float holds exactly.
inline bool origin(double lo, double step, double& t) {
    double q = lo / step;
    if (std::fabs(q) < 16777216.0) {     // an integer of 24 bits times a power of two
        t = std::floor(q) * step + 0.0;  // never -0: transforms are compared bit for bit
        return true;
    }
    // A float this large is a multiple of its own unit, which is at least step.
    float f = static_cast<float>(lo);
    if (!std::isfinite(f)) return false;
    if (static_cast<double>(f) > lo) f = std::nextafter(f, -INFINITY);
    t = f;
    return std::isfinite(f);
}

// The exponent whose step is the largest power of two not above resolution.
inline int32_t exponentOf(double resolution) {
    int e = 0;
    std::frexp(resolution, &e);  // resolution = m 2^e, 0.5 <= m < 1
    double k = static_cast<double>(e - 1) + 4;
    return static_cast<int32_t>(std::clamp(k, double(kMinExponent), double(kMaxExponent)));
}

}  // namespace fit_detail

// The finest map that holds every value of [loX, hiX] x [loY, hiY] in the
// codes 0 to 65535; with a resolution > 0 (the source's own step), a map
// coarser than needed up to a step of that resolution. False (with err) when
// the values go beyond what a transform of 32-bit floats can hold.
inline bool chooseCoordFit(double loX, double hiX, double loY, double hiY, double resolution, CoordFit& m,
                           std::string* err) {
    using namespace fit_detail;
    if (!(loX <= hiX)) loX = hiX = 0;
    if (!(loY <= hiY)) loY = hiY = 0;
    double range = std::max(hiX - loX, hiY - loY);
    if (!std::isfinite(range)) {
        if (err != nullptr) *err = "coordinates beyond the range of numbers";
        return false;
    }
    int32_t first = resolution > 0 && std::isfinite(resolution) ? exponentOf(resolution) : kMinExponent;
    double mag = std::max(std::max(std::fabs(loX), std::fabs(hiX)), std::max(std::fabs(loY), std::fabs(hiY)));
    for (int32_t k = first; k <= kMaxExponent; ++k) {
        double step = std::ldexp(1.0, k - 4);
        if (range / step > kCodes) continue;
        // Steps finer than the doubles at the values cannot be told apart, and
        // the source values must stay exact sums of the origin and the codes.
        if (mag / step >= 0x1p50) continue;
        CoordFit c;
        c.exponent = k;
        if (!origin(loX, step, c.tx) || !origin(loY, step, c.ty)) break;
        if ((hiX - c.tx) / step <= kCodes && (hiY - c.ty) / step <= kCodes) {
            m = c;
            return true;
        }
    }
    if (err != nullptr) {
        char line[200];
        std::snprintf(line, sizeof line,
                      "coordinates from %g to %g (x) and %g to %g (y) go beyond what the document's "
                      "transform of 32-bit floats can hold",
                      loX, hiX, loY, hiY);
        *err = line;
    }
    return false;
}

enum class FitResult { kOk, kNotFinite, kTooLarge };

// The map for n points (x, y interleaved), or why there is none (with err):
// a value that is not finite, or ink beyond what the map can hold. No
// points: the identity.
inline FitResult fitPoints(const double* xy, size_t n, double resolution, CoordFit& m, std::string* err) {
    double loX = 0, hiX = 0, loY = 0, hiY = 0;
    for (size_t i = 0; i < n; ++i) {
        double x = xy[2 * i], y = xy[2 * i + 1];
        if (!std::isfinite(x) || !std::isfinite(y)) {
            if (err != nullptr) *err = "point " + std::to_string(i) + " is not a finite number";
            return FitResult::kNotFinite;
        }
        if (i == 0) {
            loX = hiX = x;
            loY = hiY = y;
        } else {
            loX = std::min(loX, x), hiX = std::max(hiX, x);
            loY = std::min(loY, y), hiY = std::max(hiY, y);
        }
    }
    if (n == 0) {
        m = CoordFit{};
        return FitResult::kOk;
    }
    return chooseCoordFit(loX, hiX, loY, hiY, resolution, m, err) ? FitResult::kOk : FitResult::kTooLarge;
}

// The document coordinate (a multiple of 1/16 from 0 to 4095.9375) nearest
// to source value v on an axis of origin t, for perStep = 1 / m.step() (a
// power of two, so the product is the exact quotient).
inline float fittedCoordinate(double v, double t, double perStep) {
    double q = std::clamp((v - t) * perStep, 0.0, fit_detail::kLargestCode);
    double code = static_cast<double>(static_cast<int32_t>(q + 0.5));  // nearest, halves up
    return static_cast<float>(code * 0.0625);
}

}  // namespace orvel

#endif
