#include "buffers.h"

#include <climits>

namespace orvel_python {

bool BorrowedBytes::take(PyObject* obj, const char* what) {
    release();
    if (obj == nullptr || obj == Py_None) {
        return true;
    }
    if (PyUnicode_Check(obj)) {
        PyErr_Format(PyExc_TypeError, "%s: expected bytes or a buffer, got str", what);
        return false;
    }
    if (PyObject_GetBuffer(obj, &view_, PyBUF_C_CONTIGUOUS) < 0) {
        PyErr_Clear();
        PyErr_Format(PyExc_TypeError, "%s: expected bytes or a contiguous buffer, got %s", what,
                     Py_TYPE(obj)->tp_name);
        return false;
    }
    held_ = true;
    if (view_.len > INT_MAX) {
        release();
        PyErr_Format(PyExc_ValueError, "%s: more than %d bytes", what, INT_MAX);
        return false;
    }
    return true;
}

void BorrowedBytes::release() {
    if (held_) {
        PyBuffer_Release(&view_);
        held_ = false;
    }
}

bool checkTextBytes(const BorrowedBytes& texts, const char* what) {
    if (texts.size() % 2 != 0) {
        PyErr_Format(PyExc_ValueError, "%s: the text pool holds 16-bit units, but %zu bytes were given", what,
                     texts.size());
        return false;
    }
    return true;
}

}  // namespace orvel_python
