// The high-level write: the package's node tree to the serializer calls of the
// JSON form's replay (tools/model.h), so that a document written from Python and
// one written from its JSON form by the tool are the same bytes.
#ifndef ORVEL_PYTHON_WRITER_H
#define ORVEL_PYTHON_WRITER_H

#include <Python.h>

#include "model.h"

namespace orvel_python {

// Converts the top-level nodes (a sequence) into items, checking every tag
// against the kind of node and every value against its range. Returns false
// with TypeError or ValueError set; depth gets the deepest nesting.
bool bodyToItems(PyObject* body, ot::ItemDoc& items, size_t& depth);

// Writes the items on a fresh context: (document, image pool, text pool) as
// bytes, or null with a Python error set.
PyObject* writeItems(const ot::ItemDoc& items, size_t depth);

}  // namespace orvel_python

#endif
