// The high-level read: a whole document parsed by the library (without the
// GIL) into the package's node tree.
#ifndef ORVEL_PYTHON_READER_H
#define ORVEL_PYTHON_READER_H

#include <Python.h>

namespace orvel_python {

// The top-level nodes of the document as a list, or null with a Python error
// (DocumentError for a damaged document). With copy false the stroke arrays are
// read-only views into the pools of a parser that they keep alive.
PyObject* readBody(PyObject* data, PyObject* images, PyObject* texts, bool copy);

class ParserOwner;
// The same on a parser kept from one read to the next (copies only), whose
// buffers and pools are already grown.
PyObject* readBodyWith(ParserOwner* reused, PyObject* data, PyObject* images, PyObject* texts, bool copy);

}  // namespace orvel_python

#endif
