// The one translation and scale that bring an InkML file's coordinates into
// the 16-bit fixed-point codes of the document's points: the library's
// coordinate fit, which the bulk writer uses too.
#include "fit/coord_fit.h"
#include "inkml/inkml.h"

namespace ot::inkml {

double CoordMap::scale() const { return std::ldexp(1.0, exponent); }
double CoordMap::step() const { return std::ldexp(1.0, exponent - 4); }

bool chooseCoordMap(double loX, double hiX, double loY, double hiY, CoordMap& m, std::string& err) {
    orvel::CoordFit fit;
    if (!orvel::chooseCoordFit(loX, hiX, loY, hiY, 0, fit, &err)) return false;
    m.exponent = fit.exponent;
    m.tx = fit.tx;
    m.ty = fit.ty;
    return true;
}

}  // namespace ot::inkml
