// The high-level write: the package's node tree through the serializer, with the
// calls of the JSON form's replay (tools/model.h: strokes straight from their
// arrays, every other leaf through replayItem), so that a document written from
// Python and one written from its JSON form by the tool are the same bytes.
#ifndef ORVEL_PYTHON_WRITER_H
#define ORVEL_PYTHON_WRITER_H

#include <Python.h>

#include "items/items.h"

class Serializer;

namespace orvel_python {

// Writes the top-level nodes (a sequence) on a fresh context with the calls of
// the JSON form's replay, checking every tag against the kind of node and every
// value against its range: (document, image pool, text pool) as bytes, or null
// with TypeError or ValueError naming the node (nothing is written then).
PyObject* writeBody(PyObject* body);
// The same through a serializer kept from one document to the next (its context
// is reset first, its buffers stay grown).
PyObject* writeBodyWith(Serializer* reused, PyObject* body);

}  // namespace orvel_python

#endif
