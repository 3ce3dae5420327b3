// Moves stroke data between C arrays and numpy. Outgoing values go through one builder, which
// either wraps library memory in a view that holds its owner or copies it. Incoming float arrays
// that already fit are used in place; other input becomes an array of its own dtype, is checked
// for kind and shape, and is then cast. The result sits in a Run that keeps its array alive.
// initArrays must succeed before the other functions are called, since numpy's functions are
// reached through a table it fills.
#define NPY_NO_DEPRECATED_API NPY_1_7_API_VERSION
#include "arrays.h"

#include <numpy/arrayobject.h>

#include <cstdio>
#include <cstring>

namespace orvel_python {

namespace {

// import_array is a macro that returns from the calling function.
void* importNumpy() {
    // On failure the macro makes this function return null, so the 1 below is only a mark of
    // success and not a pointer to use.
    import_array();
    return reinterpret_cast<void*>(1);
}

PyObject* newArray(int type, int ndim, npy_intp* dims, const void* data, std::size_t bytes, PyObject* owner,
                   bool writable) {
    // PyArray_NewFromDescr takes over this reference, even when it fails, so descr is not released
    // here.
    PyArray_Descr* descr = PyArray_DescrFromType(type);
    if (owner) {
        PyObject* a = PyArray_NewFromDescr(&PyArray_Type, descr, ndim, dims, nullptr, const_cast<void*>(data),
                                           writable ? NPY_ARRAY_CARRAY : NPY_ARRAY_CARRAY_RO, nullptr);
        if (!a) {
            return nullptr;
        }
        // PyArray_SetBaseObject takes over a reference to owner even when it fails. One is added
        // first, and the failure path drops just the array.
        Py_INCREF(owner);
        if (PyArray_SetBaseObject(reinterpret_cast<PyArrayObject*>(a), owner) < 0) {
            Py_DECREF(a);
            return nullptr;
        }
        return a;
    }
    // Without a data pointer numpy allocates its own C-ordered memory, and bytes must match its
    // size: dims {3, 2} of float32 take 24.
    PyObject* a = PyArray_NewFromDescr(&PyArray_Type, descr, ndim, dims, nullptr, nullptr, 0, nullptr);
    if (a && bytes) {
        std::memcpy(PyArray_DATA(reinterpret_cast<PyArrayObject*>(a)), data, bytes);
    }
    return a;
}

bool realKind(PyArrayObject* a) {
    char k = PyArray_DESCR(a)->kind;
    return k == 'i' || k == 'u' || k == 'f' || k == 'b';
}

// The array-like as an array of its own dtype, refusing objects that are not numbers.
PyArrayObject* asNumbers(PyObject* any, const char* what) {
    // numpy would make arrays of these too, a bytearray even one of uint8 values that passes
    // realKind, so they are refused before the conversion.
    if (any == Py_None || PyUnicode_Check(any) || PyBytes_Check(any) || PyByteArray_Check(any)) {
        PyErr_Format(PyExc_TypeError, "%s: expected an array-like of numbers, got %s", what,
                     Py_TYPE(any)->tp_name);
        return nullptr;
    }
    PyObject* a = PyArray_FROM_O(any);
    if (!a) {
        return nullptr;
    }
    PyArrayObject* arr = reinterpret_cast<PyArrayObject*>(a);
    if (!realKind(arr)) {
        PyErr_Format(PyExc_TypeError, "%s: expected real numbers, got an array of dtype %s", what,
                     PyArray_DESCR(arr)->typeobj->tp_name);
        Py_DECREF(a);
        return nullptr;
    }
    return arr;
}

// Uses up the caller's reference to arr on success and on failure, so callers must not release arr
// afterwards. out must not hold an array yet, as its pointer is overwritten without a decref.
// FORCECAST lets narrowing casts through, which leaves range checks to the callers.
template <typename T>
bool take(PyArrayObject* arr, int type, Run<T>& out) {
    PyObject* c = PyArray_FromAny(reinterpret_cast<PyObject*>(arr), PyArray_DescrFromType(type), 0, 0,
                                  NPY_ARRAY_C_CONTIGUOUS | NPY_ARRAY_ALIGNED | NPY_ARRAY_FORCECAST, nullptr);
    Py_DECREF(arr);
    if (!c) {
        return false;
    }
    out.array = c;
    out.data = static_cast<const T*>(PyArray_DATA(reinterpret_cast<PyArrayObject*>(c)));
    out.count = static_cast<std::size_t>(PyArray_SIZE(reinterpret_cast<PyArrayObject*>(c)));
    return true;
}

// Coordinates are stored in 1/16 units below 4096 (larger values would wrap in
// the 16-bit fixed point), pressure in 1/256 units up to 1.
// Non-negative floats order as their bit patterns; negative ones and NaN have
// patterns above every limit. -0.0 is taken as 0.
bool allWithin(const float* v, std::size_t n, std::uint32_t limitBits) {
    // The loop does not stop at a bad value, so a failure does not tell where it was; inRange
    // searches for that. An empty run passes.
    std::uint32_t bad = 0;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t u;
        std::memcpy(&u, v + i, 4);
        bad |= static_cast<std::uint32_t>(u > limitBits) & static_cast<std::uint32_t>(u != 0x80000000u);
    }
    return bad == 0;
}

std::uint32_t bitsOf(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

bool inRange(const float* v, std::size_t n, float limit, const char* what) {
    // One less in the bits of a positive float is the next smaller float: 4096.0f is 0x45800000,
    // so coordinates are held to 0x457FFFFF, about 4095.99976. Pressure keeps the bits of 1.0f,
    // 0x3F800000.
    bool coordinates = limit == COORDINATE_LIMIT;
    // Coordinates stay below the limit, pressure reaches it.
    std::uint32_t limitBits = coordinates ? bitsOf(limit) - 1 : bitsOf(limit);
    if (allWithin(v, n, limitBits)) {
        return true;
    }
    // Finds the first bad value for the message. This test has to refuse whatever allWithin
    // refuses, or false would be returned with no Python error set. The negated form catches NaN,
    // for which comparisons are false, and lets -0.0 pass.
    for (std::size_t i = 0; i < n; ++i) {
        if (!(v[i] >= 0.0f && (coordinates ? v[i] < limit : v[i] <= limit))) {
            char value[32];
            // PyErr_Format has no conversion for floating values, so the number is made into text
            // first.
            std::snprintf(value, sizeof value, "%.9g", static_cast<double>(v[i]));
            PyErr_Format(PyExc_ValueError, "%s[%zu]: %s is outside %s", what, i, value,
                         coordinates ? "0 to 4095.9375" : "0 to 1");
            break;
        }
    }
    return false;
}

// The bound is 536870911, at which four bytes per value still fit a signed 32-bit int: 2147483644.
bool fitsInt(std::size_t n, const char* what) {
    if (n > static_cast<std::size_t>(INT32_MAX / 4)) {
        PyErr_Format(PyExc_ValueError, "%s: %zu values are more than a document can hold", what, n);
        return false;
    }
    return true;
}

}  // namespace

bool initArrays() { return importNumpy() != nullptr; }

PyObject* pointsArray(const float* values, int valueCount, PyObject* owner, bool writable) {
    npy_intp dims[2] = {valueCount / 2, 2};
    PyObject* a =
        newArray(NPY_FLOAT32, 2, dims, values, static_cast<std::size_t>(dims[0]) * 8, owner, writable);
    return a;
}

PyObject* intArray(const std::int32_t* values, int count) {
    npy_intp dims[1] = {count};
    return newArray(NPY_INT32, 1, dims, values, static_cast<std::size_t>(count) * 4, nullptr, false);
}

PyObject* floatArray(const float* values, int count, PyObject* owner, bool writable) {
    npy_intp dims[1] = {count};
    PyObject* a =
        newArray(NPY_FLOAT32, 1, dims, values, static_cast<std::size_t>(count) * 4, owner, writable);
    return a;
}

PyObject* byteArray(const std::uint8_t* bytes, int count, PyObject* owner, bool writable) {
    npy_intp dims[1] = {count};
    PyObject* a = newArray(NPY_UINT8, 1, dims, bytes, static_cast<std::size_t>(count), owner, writable);
    return a;
}

// An array that is already float32, aligned and C-contiguous is used as it is.
bool readyFloats(PyObject* any, int ndim, Run<float>& out) {
    if (!PyArray_CheckExact(any)) {
        return false;
    }
    PyArrayObject* a = reinterpret_cast<PyArrayObject*>(any);
    // The type number is the same for both byte orders, hence the test for swapped data. Returning
    // false sets no error, so callers can go on to convert.
    if (PyArray_TYPE(a) != NPY_FLOAT32 || !PyArray_ISCARRAY_RO(a) || PyArray_NDIM(a) != ndim ||
        (ndim == 2 && PyArray_DIM(a, 1) != 2) || !PyArray_ISNOTSWAPPED(a)) {
        return false;
    }
    Py_INCREF(any);
    out.array = any;
    out.data = static_cast<const float*>(PyArray_DATA(a));
    out.count = static_cast<std::size_t>(PyArray_SIZE(a));
    return true;
}

namespace {

// The checks every float run passes once its values are in `out`: at least one
// `unit` (a point or a value), a count that fits the library's int, and every
// value inside [0, maxValue].
bool checkedFloats(const Run<float>& out, const char* what, const char* unit, float maxValue) {
    if (out.count == 0) {
        PyErr_Format(PyExc_ValueError, "%s: at least one %s is needed", what, unit);
        return false;
    }
    return fitsInt(out.count, what) && inRange(out.data, out.count, maxValue, what);
}

}  // namespace

bool pointRun(PyObject* any, Run<float>& out, const char* what) {
    if (readyFloats(any, 2, out)) {
        return checkedFloats(out, what, "point", COORDINATE_LIMIT);
    }
    PyArrayObject* arr = asNumbers(any, what);
    if (!arr) {
        return false;
    }
    int nd = PyArray_NDIM(arr);
    // Shapes (3, 2) and (6,) both give six values, while (2, 3) and (5,) are refused. An empty
    // flat array passes here and fails in checkedFloats.
    bool pairs = nd == 2 && PyArray_DIM(arr, 1) == 2;
    bool flat = nd == 1 && PyArray_DIM(arr, 0) % 2 == 0;
    if (!pairs && !flat) {
        PyErr_Format(PyExc_ValueError, "%s: expected shape (n, 2) or an even number of values", what);
        Py_DECREF(arr);
        return false;
    }
    // The range is checked after the cast, on the values handed on: a double of 4095.99999 rounds
    // to 4096.0f and is refused.
    return take(arr, NPY_FLOAT32, out) && checkedFloats(out, what, "point", COORDINATE_LIMIT);
}

bool floatRun(PyObject* any, Run<float>& out, const char* what, float maxValue) {
    if (readyFloats(any, 1, out)) {
        return checkedFloats(out, what, "value", maxValue);
    }
    PyArrayObject* arr = asNumbers(any, what);
    if (!arr) {
        return false;
    }
    if (PyArray_NDIM(arr) != 1) {
        PyErr_Format(PyExc_ValueError, "%s: expected a one-dimensional array", what);
        Py_DECREF(arr);
        return false;
    }
    return take(arr, NPY_FLOAT32, out) && checkedFloats(out, what, "value", maxValue);
}

bool byteRun(PyObject* any, Run<std::uint8_t>& out, const char* what) {
    PyArrayObject* arr = asNumbers(any, what);
    if (!arr) {
        return false;
    }
    if (PyArray_NDIM(arr) != 1) {
        PyErr_Format(PyExc_ValueError, "%s: expected a one-dimensional array", what);
        Py_DECREF(arr);
        return false;
    }
    // A direct cast to uint8 would wrap and turn 300 into 44, so other integer types are widened
    // and checked first. Values that are uint8 already cannot be out of range.
    if (PyArray_TYPE(arr) != NPY_UINT8) {
        Run<long long> wide;
        Py_INCREF(arr);
        if (PyArray_DESCR(arr)->kind == 'f' || !take(arr, NPY_LONGLONG, wide)) {
            if (!PyErr_Occurred()) {
                PyErr_Format(PyExc_TypeError, "%s: expected integers 0 to 255, got floats", what);
            }
            Py_DECREF(arr);
            return false;
        }
        for (std::size_t i = 0; i < wide.count; ++i) {
            if (wide.data[i] < 0 || wide.data[i] > 255) {
                PyErr_Format(PyExc_ValueError, "%s[%zu]: %lld is outside 0 to 255", what, i, wide.data[i]);
                Py_DECREF(arr);
                return false;
            }
        }
    }
    if (!take(arr, NPY_UINT8, out)) {
        return false;
    }
    if (out.count == 0) {
        PyErr_Format(PyExc_ValueError, "%s: at least one verb is needed", what);
        return false;
    }
    return fitsInt(out.count, what);
}

}  // namespace orvel_python
