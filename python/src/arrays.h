// numpy arrays for stroke data: copies and views out of the library's pools, and
// the checked conversion of any array-like into the runs the library writes.
#ifndef ORVEL_PYTHON_ARRAYS_H
#define ORVEL_PYTHON_ARRAYS_H

#include <Python.h>

#include <cstddef>
#include <cstdint>

namespace orvel_python {

// Imports numpy's C interface. Returns false with a Python error set.
bool initArrays();

// (n, 2) float32 from 2n point floats, (n,) float32, (n,) uint8. With an owner
// the array is a view that keeps the owner alive (writable or read-only);
// without, a copy.
PyObject* pointsArray(const float* values, int valueCount, PyObject* owner, bool writable = false);
PyObject* floatArray(const float* values, int count, PyObject* owner, bool writable = false);
PyObject* byteArray(const std::uint8_t* bytes, int count, PyObject* owner, bool writable = false);
// (n,) int32, a copy.
PyObject* intArray(const std::int32_t* values, int count);

// A contiguous run of values converted from an array-like; holds the array.
template <typename T>
struct Run {
    PyObject* array = nullptr;
    const T* data = nullptr;
    std::size_t count = 0;
    Run() = default;
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;
    ~Run() { Py_XDECREF(array); }
};

// Point floats from an (n, 2) or flat (2n,) array-like of real numbers, each
// from 0 to below COORDINATE_LIMIT. what names the argument in the error. Returns false with
// TypeError (not numbers) or ValueError (shape, count, range) set.
bool pointRun(PyObject* any, Run<float>& out, const char* what);
// Floats from a one-dimensional array-like, each from 0 to maxValue (MAX_PRESSURE).
bool floatRun(PyObject* any, Run<float>& out, const char* what, float maxValue);
// Bytes from a one-dimensional array-like of integers 0 to 255.
bool byteRun(PyObject* any, Run<std::uint8_t>& out, const char* what);

// Coordinates must be below the limit, pressure values at most their maximum.
constexpr float COORDINATE_LIMIT = 4096.0f;
constexpr float MAX_PRESSURE = 1.0f;

}  // namespace orvel_python

#endif
