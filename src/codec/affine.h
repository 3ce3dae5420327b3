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

    bool identity() const { return a == 1 && b == 0 && c == 0 && d == 0 && e == 1 && f == 0; }

    // This after o: a point goes through o first. After the identity (nothing
    // to compose with) o comes back as it is, to the bit; otherwise a zero
    // coefficient drops its term, so that an inf or NaN the zero multiplies
    // makes no NaN in an entry that does not depend on it.
    Affine after(const Affine& o) const {
        if (identity()) return o;
        return {term(a, o.a) + term(b, o.d), term(a, o.b) + term(b, o.e), term(a, o.c) + term(b, o.f) + c,
                term(d, o.a) + term(e, o.d), term(d, o.b) + term(e, o.e), term(d, o.c) + term(e, o.f) + f};
    }
    void apply(double x, double y, double& ox, double& oy) const {
        ox = a * x + b * y + c;
        oy = d * x + e * y + f;
    }
    // x * y, but 0 (with the product's sign) where one factor is 0: 0 x inf
    // and 0 x NaN are no term at all.
    static double term(double x, double y) {
        if (x == 0 || y == 0) return std::copysign(0.0, std::copysign(1.0, x) * std::copysign(1.0, y));
        return x * y;
    }

    // How much the map scales lengths (the root of its area factor).
    double scale() const { return std::sqrt(std::fabs(a * e - b * d)); }
};

}  // namespace orvel

#endif  // ORVEL_CODEC_AFFINE_H
