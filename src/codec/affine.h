// The affine map of a transform record, x' = a x + b y + c, y' = d x + e y + f,
// and its composition. Every reader that resolves the transform a stroke is
// under (the bulk page reader, the svg command, the Python package) composes
// with this one arithmetic, so that their doubles agree to the bit.
#ifndef ORVEL_CODEC_AFFINE_H
#define ORVEL_CODEC_AFFINE_H

#include <cmath>

namespace orvel {

struct Affine {
    double a = 1, b = 0, c = 0, d = 0, e = 1, f = 0;

    // This after o: a point goes through o first.
    Affine after(const Affine& o) const {
        return {a * o.a + b * o.d, a * o.b + b * o.e, a * o.c + b * o.f + c,
                d * o.a + e * o.d, d * o.b + e * o.e, d * o.c + e * o.f + f};
    }
    void apply(double x, double y, double& ox, double& oy) const {
        ox = a * x + b * y + c;
        oy = d * x + e * y + f;
    }
    // How much the map scales lengths (the root of its area factor).
    double scale() const { return std::sqrt(std::fabs(a * e - b * d)); }
};

}  // namespace orvel

#endif  // ORVEL_CODEC_AFFINE_H
