// Borrowed bytes of Python objects (bytes, bytearray, memoryview, numpy arrays)
// for as long as the library reads them.
#ifndef ORVEL_PYTHON_BUFFERS_H
#define ORVEL_PYTHON_BUFFERS_H

#include <Python.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvel_python {

// The bytes of any buffer, in the order of its items (C order, as numpy's
// tobytes gives them): a C-contiguous buffer is read in place, any other
// (strided, reversed, Fortran-ordered) is copied into one run first, since
// the library reads one run of bytes from a pointer and a length.
class BorrowedBytes {
public:
    BorrowedBytes() = default;
    ~BorrowedBytes() { release(); }
    BorrowedBytes(const BorrowedBytes&) = delete;
    BorrowedBytes& operator=(const BorrowedBytes&) = delete;
    // The held buffer (or copy) passes over, at the same address.
    BorrowedBytes(BorrowedBytes&& other) noexcept { adopt(other); }
    BorrowedBytes& operator=(BorrowedBytes&& other) noexcept {
        adopt(other);
        return *this;
    }
    void adopt(BorrowedBytes& other) noexcept;

    // Takes the bytes of obj (None gives an empty run). Returns false with
    // TypeError (no buffer) or ValueError (more than the library's int
    // lengths can hold) set; what names the argument.
    bool take(PyObject* obj, const char* what);
    void release();

    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    int length() const { return static_cast<int>(size()); }
    bool empty() const { return size() == 0; }

private:
    bool copyStrided(PyObject* obj, const char* what);

    Py_buffer view_{};
    bool held_ = false;
    std::vector<std::uint8_t> copy_;  // the bytes of a buffer that is not one run
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

// The library reads the text pool as 16-bit units: a pool of an odd byte
// count is damaged, and is refused with DocumentError (offset None).
bool checkTextBytes(const BorrowedBytes& texts, const char* what);

// A text pool as aligned 16-bit units: the borrowed bytes themselves, or a
// copy where they do not start on a 2-byte boundary.
struct TextUnits {
    BorrowedBytes bytes;
    std::vector<std::uint16_t> copy;

    // Takes the pool (checkTextBytes); false with a Python error set.
    bool take(PyObject* data, const char* what);
    const std::uint16_t* units() const {
        return copy.empty() ? reinterpret_cast<const std::uint16_t*>(bytes.data()) : copy.data();
    }
    int count() const { return static_cast<int>(copy.empty() ? bytes.size() / 2 : copy.size()); }
};

}  // namespace orvel_python

#endif
