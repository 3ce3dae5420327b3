// orvel._orvel.IncrementalReader: the library's incremental reader for Python.
#ifndef ORVEL_PYTHON_INCREMENTAL_BINDING_H
#define ORVEL_PYTHON_INCREMENTAL_BINDING_H

#include <pybind11/pybind11.h>

namespace orvel_python {

void bindIncremental(pybind11::module_& m);

}  // namespace orvel_python

#endif
