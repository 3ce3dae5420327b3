// What the test host built for Microsoft's ABI has instead of a C runtime:
// the kernel32 functions it calls, output, checks that count their failures,
// a count of the busy heap blocks of the process, and a thiscall with one
// argument that measures how many bytes the callee popped.
#ifndef ORVEL_TESTS_HOST_MSVC_BARE_RUNTIME_H
#define ORVEL_TESTS_HOST_MSVC_BARE_RUNTIME_H

#include <stddef.h>

namespace bare {

// Writes a text to standard output.
void print(const char* text);
void printNumber(long value);

// Records one check; prints `what` when it failed.
void check(bool ok, const char* what);
// The same, printing `subject` before `what`.
void checkAbout(const char* subject, bool ok, const char* what);
// The number of checks made and failed so far.
int checksMade();
int checksFailed();

bool sameBytes(const void* a, const void* b, size_t length);

// The number and total size of the busy blocks of every heap of the process,
// which include those of the C runtime that Orvel.dll allocates from.
struct HeapUse {
    long blocks;
    long bytes;
};
HeapUse heapUse();
bool operator==(const HeapUse& a, const HeapUse& b);

// The address of an export of a loaded module, null when there is none.
void* exportOf(const char* module, const char* name);

// The result of calling a thiscall function with one 4-byte argument
// through a plain address, and the bytes the callee took off the stack
// (4 when it pops its argument, as thiscall requires).
struct ThiscallResult {
    void* result;
    int popped;
};
ThiscallResult callThiscall(const void* function, void* object, const void* argument);

// Slot `slot` of the table of `object`.
const void* slotOf(const void* object, int slot);

[[noreturn]] void exitProcess(unsigned code);

}  // namespace bare

// Placement new, normally from <new>.
inline void* operator new(size_t, void* place) noexcept { return place; }

#endif
