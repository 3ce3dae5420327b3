// The draw attributes and transform each stroke is under.
//
// Within a container, the first transform record applies to every stroke of the
// container, after the transform the container itself is under; the draw
// attribute records of a container, in order, give its strokes their values,
// each value not given keeping the enclosing container's. (The same reading as
// the tool's SVG rendering.)
#ifndef ORVEL_PYTHON_SCOPE_H
#define ORVEL_PYTHON_SCOPE_H

#include <Python.h>

namespace orvel_python {

// Sets the transform (a tuple a, b, c, d, e, f: x' = a x + b y + c,
// y' = d x + e y + f, or None) and attributes (an Attributes node or None) of
// every stroke under the list of top-level nodes. Returns false with a Python
// error set.
bool assignScopes(PyObject* body);

// Every stroke under a sequence of nodes, in document order, as a new list (or
// null with a Python error set).
PyObject* strokesUnder(PyObject* nodes);

}  // namespace orvel_python

#endif
