// A counting global operator new. The counts are the one piece of mutable
// global state of the benchmarks; they are atomic so that Google Benchmark's
// own threads cannot tear them. The bytes held are what malloc_usable_size
// reports for each block, taken at allocation and at release alike.
#include "alloc_counter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::uint64_t> allocations{0};
std::atomic<std::size_t> live{0};
std::atomic<std::size_t> peak{0};

void* counted(void* p) {
    if (p == nullptr) {
        return nullptr;
    }
    allocations.fetch_add(1, std::memory_order_relaxed);
    std::size_t now =
        live.fetch_add(malloc_usable_size(p), std::memory_order_relaxed) + malloc_usable_size(p);
    std::size_t top = peak.load(std::memory_order_relaxed);
    while (now > top && !peak.compare_exchange_weak(top, now, std::memory_order_relaxed)) {
    }
    return p;
}

void* countedAllocate(std::size_t size) {
    void* p = counted(std::malloc(size == 0 ? 1 : size));
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}

void countedFree(void* p) noexcept {
    if (p != nullptr) {
        live.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
    }
    std::free(p);
}

}  // namespace

namespace orvel_bench {

std::uint64_t allocationCount() { return allocations.load(std::memory_order_relaxed); }

std::size_t liveBytes() { return live.load(std::memory_order_relaxed); }

std::size_t peakBytes() { return peak.load(std::memory_order_relaxed); }

void resetPeakBytes() { peak.store(live.load(std::memory_order_relaxed), std::memory_order_relaxed); }

}  // namespace orvel_bench

void* operator new(std::size_t size) { return countedAllocate(size); }

void* operator new[](std::size_t size) { return countedAllocate(size); }

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return counted(std::malloc(size == 0 ? 1 : size));
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return counted(std::malloc(size == 0 ? 1 : size));
}

void operator delete(void* p) noexcept { countedFree(p); }

void operator delete[](void* p) noexcept { countedFree(p); }

void operator delete(void* p, std::size_t) noexcept { countedFree(p); }

void operator delete[](void* p, std::size_t) noexcept { countedFree(p); }

void operator delete(void* p, const std::nothrow_t&) noexcept { countedFree(p); }

void operator delete[](void* p, const std::nothrow_t&) noexcept { countedFree(p); }
