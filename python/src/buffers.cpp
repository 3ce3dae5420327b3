/*
 * Gives the library one run of bytes from a Python object, borrowed where the memory is contiguous
 * and copied where it is not. A borrowed buffer stays held until release, the next take or
 * destruction, and these need the GIL since they may drop Python references. The text pool builds
 * on this, adding a check for whole 16-bit units and a second copy when the address is not aligned
 * for them.
 */
#include "buffers.h"

#include <climits>
#include <cstring>
#include <string>

#include "errors.h"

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
    // A failure may only mean that the layout is not contiguous, so the error is cleared and
    // copyStrided asks again for any layout. It sets the TypeError if there is no buffer at all.
    if (PyObject_GetBuffer(obj, &view_, PyBUF_C_CONTIGUOUS) < 0) {
        PyErr_Clear();
        return copyStrided(obj, what);
    }
    // Set before the length check so that release() gives the buffer back when it is too long.
    held_ = true;
    if (view_.len > INT_MAX) {
        release();
        PyErr_Format(PyExc_ValueError, "%s: more than %d bytes", what, INT_MAX);
        return false;
    }
    data_ = static_cast<const std::uint8_t*>(view_.buf);
    size_ = static_cast<std::size_t>(view_.len);
    return true;
}

bool BorrowedBytes::copyStrided(PyObject* obj, const char* what) {
    Py_buffer strided{};
    if (PyObject_GetBuffer(obj, &strided, PyBUF_FULL_RO) < 0) {
        PyErr_Clear();
        PyErr_Format(PyExc_TypeError, "%s: expected bytes or a buffer, got %s", what, Py_TYPE(obj)->tp_name);
        return false;
    }
    if (strided.len > INT_MAX) {
        PyBuffer_Release(&strided);
        PyErr_Format(PyExc_ValueError, "%s: more than %d bytes", what, INT_MAX);
        return false;
    }
    copy_.resize(static_cast<std::size_t>(strided.len));
    // Items are written in logical order: a reversed view over the bytes 1 2 3 yields 3 2 1.
    int copied = copy_.empty() ? 0 : PyBuffer_ToContiguous(copy_.data(), &strided, strided.len, 'C');
    PyBuffer_Release(&strided);
    if (copied < 0) {
        copy_.clear();
        return false;
    }
    data_ = copy_.data();
    size_ = copy_.size();
    return true;
}

void BorrowedBytes::adopt(BorrowedBytes& other) noexcept {
    // Without this, release() would drop the very bytes that are to be kept.
    if (&other == this) return;
    release();
    view_ = other.view_;
    held_ = other.held_;
    copy_.swap(other.copy_);  // the copy's storage keeps its address
    data_ = other.data_;
    size_ = other.size_;
    // The buffer now has one holder; were other left holding it, it would be released twice.
    other.view_ = Py_buffer{};
    other.held_ = false;
    other.copy_.clear();
    other.data_ = nullptr;
    other.size_ = 0;
}

void BorrowedBytes::release() {
    if (held_) {
        PyBuffer_Release(&view_);
        held_ = false;
    }
    copy_.clear();
    data_ = nullptr;
    size_ = 0;
}

bool checkTextBytes(const BorrowedBytes& texts, const char* what) {
    if (texts.size() % 2 != 0) {
        setDamagedPool(std::string(what) + ": the text pool holds 16-bit units, but has " +
                       std::to_string(texts.size()) + " bytes");
        return false;
    }
    return true;
}

bool TextUnits::take(PyObject* data, const char* what) {
    // units() and count() prefer a non-empty copy, so one left from an earlier take would hide the
    // new bytes.
    copy.clear();
    if (!bytes.take(data, what) || !checkTextBytes(bytes, what)) {
        return false;
    }
    if (reinterpret_cast<std::uintptr_t>(bytes.data()) % alignof(std::uint16_t) != 0) {
        copy.resize(bytes.size() / 2);
        std::memcpy(copy.data(), bytes.data(), bytes.size());
    }
    return true;
}

}  // namespace orvel_python
