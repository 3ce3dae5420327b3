// The one translation and scale that bring an InkML file's coordinates into
// the 16-bit fixed-point codes of the document's points.
#include <algorithm>
#include <cmath>

#include "base/base.h"
#include "inkml/inkml.h"

namespace ot::inkml {

namespace {

// Finer steps than 2^-34 source units are of no use to any published file.
const int kMinExponent = -30;
const int kMaxExponent = 127;  // the largest power of two a float holds
// The largest code; a range may exceed it by the rounding of the arithmetic
// on its bounds (the codes are clamped to it).
const double kCodes = 65535.0 * (1 + 1e-9);

// The translation of one axis: the largest multiple of step that is not above
// lo and that a float holds exactly.
bool origin(double lo, double step, double& t) {
    double q = lo / step;
    if (std::fabs(q) < 16777216.0) {     // an integer of 24 bits times a power of two
        t = std::floor(q) * step + 0.0;  // never -0: the transform is compared bit for bit
        return true;
    }
    // A float this large is a multiple of its own unit, which is at least step.
    float f = float(lo);
    if (!std::isfinite(f)) return false;
    if (double(f) > lo) f = std::nextafter(f, -INFINITY);
    t = f;
    return std::isfinite(f);
}

}  // namespace

double CoordMap::scale() const { return std::ldexp(1.0, exponent); }
double CoordMap::step() const { return std::ldexp(1.0, exponent - 4); }

bool chooseCoordMap(double loX, double hiX, double loY, double hiY, CoordMap& m, std::string& err) {
    if (!(loX <= hiX)) loX = hiX = 0;
    if (!(loY <= hiY)) loY = hiY = 0;
    double range = std::max(hiX - loX, hiY - loY);
    if (!std::isfinite(range)) {
        err = "coordinates beyond the range of numbers";
        return false;
    }
    for (int k = kMinExponent; k <= kMaxExponent; ++k) {
        double step = std::ldexp(1.0, k - 4);
        if (range / step > kCodes) continue;
        // Steps finer than the doubles at the values cannot be told apart, and
        // the source values must stay exact sums of the origin and the codes.
        double mag =
            std::max(std::max(std::fabs(loX), std::fabs(hiX)), std::max(std::fabs(loY), std::fabs(hiY)));
        if (mag / step >= 0x1p50) continue;
        CoordMap c;
        c.exponent = k;
        if (!origin(loX, step, c.tx) || !origin(loY, step, c.ty)) break;
        if ((hiX - c.tx) / step <= kCodes && (hiY - c.ty) / step <= kCodes) {
            m = c;
            return true;
        }
    }
    err = strprintf(
        "coordinates from %g to %g (x) and %g to %g (y) go beyond what the document's transform "
        "of 32-bit floats can hold",
        loX, hiX, loY, hiY);
    return false;
}

}  // namespace ot::inkml
