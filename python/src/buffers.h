// Borrowed bytes of Python objects (bytes, bytearray, memoryview, numpy arrays)
// for as long as the library reads them.
#ifndef ORVEL_PYTHON_BUFFERS_H
#define ORVEL_PYTHON_BUFFERS_H

#include <Python.h>

#include <cstddef>
#include <cstdint>

namespace orvel_python {

class BorrowedBytes {
public:
    BorrowedBytes() = default;
    ~BorrowedBytes() { release(); }
    BorrowedBytes(const BorrowedBytes&) = delete;
    BorrowedBytes& operator=(const BorrowedBytes&) = delete;

    // Takes a C-contiguous buffer of obj (None gives an empty one). Returns
    // false with TypeError (no buffer) or ValueError (more than the library's
    // int lengths can hold) set; what names the argument.
    bool take(PyObject* obj, const char* what);
    void release();

    const std::uint8_t* data() const { return static_cast<const std::uint8_t*>(view_.buf); }
    std::size_t size() const { return held_ ? static_cast<std::size_t>(view_.len) : 0; }
    int length() const { return static_cast<int>(size()); }
    bool empty() const { return size() == 0; }

private:
    Py_buffer view_{};
    bool held_ = false;
};

// The library reads the text pool as 16-bit units through an unsigned short
// pointer; an odd byte count is refused (ValueError).
bool checkTextBytes(const BorrowedBytes& texts, const char* what);

}  // namespace orvel_python

#endif
