/*
 * Routes the replaced operator new and delete through malloc and free and keeps count on the way.
 * Each request passes through admit, which numbers it and may refuse it; the throwing forms turn a
 * refusal into std::bad_alloc, the nothrow forms into null. The state is plain globals without
 * locks, so the counts and the armed failure hold only while a single thread allocates.
 */
#include "alloc/counting_new.h"

#include <cstdlib>
#include <new>

namespace alloc_test {
namespace {

int64_t g_allocations = 0;
int64_t g_live = 0;
int64_t g_failAt = 0;  // allocation number that throws; 0 for none
bool g_thrown = false;

// Counts one allocation; false when it is the one that must fail.
bool admit() {
    // A refused request takes a number too, and clearing g_failAt lets the allocations after it
    // succeed.
    ++g_allocations;
    if (g_failAt != 0 && g_allocations == g_failAt) {
        g_failAt = 0;
        g_thrown = true;
        return false;
    }
    return true;
}

void* take(std::size_t size) {
    if (!admit()) throw std::bad_alloc();
    void* p = std::malloc(size != 0 ? size : 1);
    if (p == nullptr) throw std::bad_alloc();
    ++g_live;
    return p;
}

void* takeNoThrow(std::size_t size) noexcept {
    if (!admit()) return nullptr;
    void* p = std::malloc(size != 0 ? size : 1);
    if (p != nullptr) ++g_live;
    return p;
}

void give(void* p) noexcept {
    if (p == nullptr) return;
    --g_live;
    std::free(p);
}

}  // namespace

int64_t allocations() { return g_allocations; }
int64_t liveBlocks() { return g_live; }

void failAt(int64_t k) {
    // Disarming clears this flag as well, so failureThrown has to be read before a FailureScope
    // ends.
    g_thrown = false;
    // After 500 allocations, failAt(1) stores 501, the number the next request gets.
    g_failAt = k == 0 ? 0 : g_allocations + k;
}

bool failureThrown() { return g_thrown; }

}  // namespace alloc_test

void* operator new(std::size_t size) { return alloc_test::take(size); }
void* operator new[](std::size_t size) { return alloc_test::take(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return alloc_test::takeNoThrow(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return alloc_test::takeNoThrow(size);
}
void operator delete(void* p) noexcept { alloc_test::give(p); }
void operator delete[](void* p) noexcept { alloc_test::give(p); }
void operator delete(void* p, std::size_t) noexcept { alloc_test::give(p); }
void operator delete[](void* p, std::size_t) noexcept { alloc_test::give(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { alloc_test::give(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { alloc_test::give(p); }
