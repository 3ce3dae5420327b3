// orvel._orvel's geometry functions: OrvelGeometry.h on a page's arrays.
#ifndef ORVEL_PYTHON_GEOMETRY_BINDING_H
#define ORVEL_PYTHON_GEOMETRY_BINDING_H

#include <pybind11/pybind11.h>

namespace orvel_python {

void bindGeometry(pybind11::module_& m);

}  // namespace orvel_python

#endif
