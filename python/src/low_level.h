// orvel.PullParser and orvel.Serializer: the library's two objects, one to one.
#ifndef ORVEL_PYTHON_LOW_LEVEL_H
#define ORVEL_PYTHON_LOW_LEVEL_H

#include <pybind11/pybind11.h>

namespace orvel_python {

void bindLowLevel(pybind11::module_& m);

}  // namespace orvel_python

#endif
