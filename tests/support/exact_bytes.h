// Exactly-sized heap copies of test input: no slack after the last value, so
// that a read past the end is caught by the address sanitizer (used by the
// tests and the fuzzers).
#ifndef ORVEL_TESTS_SUPPORT_EXACT_BYTES_H
#define ORVEL_TESTS_SUPPORT_EXACT_BYTES_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace orvel_test {

// A heap block of exactly the whole values of T in `bytes` bytes at p. An
// empty block is still a valid, non-null pointer.
template <typename T>
class ExactArray {
public:
    ExactArray() : ExactArray(nullptr, 0) {}
    ExactArray(const void* p, size_t bytes) : count_(bytes / sizeof(T)), data_(new T[bytes / sizeof(T)]) {
        // The count from the argument, not the member: GCC 12 at -O3 reloads
        // the member after the allocation and warns (-Wstringop-overflow) on
        // the empty block of the default constructor.
        const size_t n = bytes / sizeof(T);
        if (n != 0) std::memcpy(data_.get(), p, n * sizeof(T));
    }

    const T* data() const { return data_.get(); }
    // The number of values.
    int size() const { return static_cast<int>(count_); }

private:
    size_t count_;
    std::unique_ptr<T[]> data_;
};

// A heap block of exactly the bytes given.
class ExactBytes : public ExactArray<uint8_t> {
public:
    explicit ExactBytes(const std::vector<uint8_t>& bytes) : ExactArray(bytes.data(), bytes.size()) {}
};

}  // namespace orvel_test

#endif
