// The JSON form of docs/json.md through the tool's own code (tools/), so that
// the package and `orvel to-json` / `orvel from-json` agree byte for byte.
#ifndef ORVEL_PYTHON_JSON_BRIDGE_H
#define ORVEL_PYTHON_JSON_BRIDGE_H

#include <Python.h>

namespace orvel_python {

// The JSON text of a document given as its bytes and pools (what
// `orvel to-json` prints for them), or null with a Python error: DocumentError
// for a damaged document, ValueError for one the serializer cannot write back.
PyObject* documentToJson(PyObject* data, PyObject* images, PyObject* texts);

// The document, image pool and text pool that `orvel from-json` writes for the
// text, or null with ValueError naming the JSON path of the fault.
PyObject* jsonToDocument(PyObject* text);

}  // namespace orvel_python

#endif
