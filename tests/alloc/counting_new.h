// A replacement of the global operator new and delete for the tests of this
// directory: it counts allocations and live blocks, and can make the k-th
// allocation from a given moment throw std::bad_alloc.
#ifndef ORVEL_TESTS_ALLOC_COUNTING_NEW_H
#define ORVEL_TESTS_ALLOC_COUNTING_NEW_H

#include <cstdint>

namespace alloc_test {

// Allocations made so far, and blocks allocated and not yet freed.
int64_t allocations();
int64_t liveBlocks();

// From now on, the k-th allocation (1 for the next one) throws; 0 disarms.
void failAt(int64_t k);
// Whether the armed failure has been thrown (it is thrown once).
bool failureThrown();

// Disarms on leaving the scope, whatever happens inside it.
class FailureScope {
public:
    explicit FailureScope(int64_t k) { failAt(k); }
    ~FailureScope() { failAt(0); }
    FailureScope(const FailureScope&) = delete;
    FailureScope& operator=(const FailureScope&) = delete;
};

}  // namespace alloc_test

#endif
