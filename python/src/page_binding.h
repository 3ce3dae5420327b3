// orvel._orvel.read_page and write_page: the bulk page interface for Python.
#ifndef ORVEL_PYTHON_PAGE_BINDING_H
#define ORVEL_PYTHON_PAGE_BINDING_H

#include <pybind11/pybind11.h>

namespace orvel_python {

void bindPage(pybind11::module_& m);

}  // namespace orvel_python

#endif
