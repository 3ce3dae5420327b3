// A buffer of the module that keeps its largest size from one call to the
// next, so that warm calls allocate nothing. Its contents are not
// initialised: JavaScript or the library fills them before they are read.
#ifndef ORVEL_WASM_SCRATCH_BUFFER_H
#define ORVEL_WASM_SCRATCH_BUFFER_H

#include <cstddef>
#include <memory>

namespace orvel_wasm {

template <class T>
class ScratchBuffer {
public:
    // Room for n values (at least one, so that the pointer is never null).
    T* reserve(size_t n) {
        if (n > capacity_ || !data_) {
            size_t grown = n > 2 * capacity_ ? n : 2 * capacity_;
            if (grown == 0) grown = 1;
            data_.reset(new T[grown]);
            capacity_ = grown;
        }
        return data_.get();
    }
    T* data() { return reserve(0); }

private:
    std::unique_ptr<T[]> data_;
    size_t capacity_ = 0;
};

}  // namespace orvel_wasm

#endif
