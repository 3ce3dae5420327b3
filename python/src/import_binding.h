// orvel._orvel's data-set functions: the importers (convert/import), the
// stroke-3 arrays of a page and the documents made from them.
#ifndef ORVEL_PYTHON_IMPORT_BINDING_H
#define ORVEL_PYTHON_IMPORT_BINDING_H

#include <pybind11/pybind11.h>

namespace orvel_python {

void bindImport(pybind11::module_& m);

}  // namespace orvel_python

#endif
