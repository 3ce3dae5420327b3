/*
 * Lets 32-bit x86 test code run on kernel32 alone, without a C runtime, by supplying memory
 * routines, output, check counting and heap totals. Checks go through one shared pair of counters,
 * and failures are written straight to standard output. Heap use is taken as a snapshot that can
 * be compared with a later one. For calls into a DLL, a function's address comes from an export or
 * from an object's virtual table, and an assembly call then reports both its result and how much
 * stack it popped.
 */
#include "bare_runtime.h"

// The few kernel32 functions and types this host uses (kernel32.def).
extern "C" {

// HeapWalk fills this in, so the order and sizes of the fields must match the Windows structure.
// The last 16 bytes stand for its union, which is not read here.
struct ProcessHeapEntry {
    void* data;
    unsigned long dataSize;
    unsigned char overhead;
    unsigned char regionIndex;
    unsigned short flags;
    unsigned long reserved[4];
};

__declspec(dllimport) void __stdcall ExitProcess(unsigned code);
__declspec(dllimport) void* __stdcall GetModuleHandleA(const char* name);
__declspec(dllimport) void* __stdcall GetProcAddress(void* module, const char* name);
__declspec(dllimport) unsigned long __stdcall GetProcessHeaps(unsigned long count, void** heaps);
__declspec(dllimport) void* __stdcall GetStdHandle(unsigned long which);
__declspec(dllimport) int __stdcall HeapLock(void* heap);
__declspec(dllimport) int __stdcall HeapUnlock(void* heap);
__declspec(dllimport) int __stdcall HeapWalk(void* heap, ProcessHeapEntry* entry);
__declspec(dllimport) int __stdcall WriteFile(void* file, const void* data, unsigned long length,
                                              unsigned long* written, void* overlapped);

// The compiler calls these for block copies and fills, and refers to
// _fltused in every program that uses floating point.
int _fltused = 0;

void* memset(void* target, int value, size_t length) {
    unsigned char* t = static_cast<unsigned char*>(target);
    for (size_t i = 0; i < length; ++i) t[i] = static_cast<unsigned char>(value);
    return target;
}

void* memcpy(void* target, const void* source, size_t length) {
    unsigned char* t = static_cast<unsigned char*>(target);
    const unsigned char* s = static_cast<const unsigned char*>(source);
    for (size_t i = 0; i < length; ++i) t[i] = s[i];
    return target;
}

}  // extern "C"

namespace bare {
namespace {

// Windows numbers the standard output handle -11 and takes it as an unsigned value, 4294967285.
const unsigned long kStandardOutput = static_cast<unsigned long>(-11);
const unsigned short kBusyEntry = 0x0004;
const unsigned long kMaxHeaps = 64;

struct Counts {
    int made;
    int failed;
};

// The initial values are constants, so the counters are ready without any startup code or
// initialisation guard.
Counts& counts() {
    static Counts c = {0, 0};
    return c;
}

size_t lengthOf(const char* text) {
    size_t n = 0;
    while (text[n] != '\0') ++n;
    return n;
}

}  // namespace

// Nothing is buffered, so text printed before a crash has already been handed to the system.
void print(const char* text) {
    unsigned long written = 0;
    WriteFile(GetStdHandle(kStandardOutput), text, static_cast<unsigned long>(lengthOf(text)), &written, 0);
}

// Digits are written from the end of the buffer backwards: for -42 first '2', then '4', then '-'.
// The longest 32-bit value, -2147483648, takes 11 characters and the terminator.
void printNumber(long value) {
    char digits[16];
    int n = sizeof digits - 1;
    digits[n] = '\0';
    bool negative = value < 0;
    // 32-bit division only: 64-bit division would need a runtime helper.
    unsigned long v = negative ? 0 - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    // The body runs at least once, so 0 prints as "0" and not as an empty text.
    do {
        digits[--n] = static_cast<char>('0' + static_cast<int>(v % 10));
        v /= 10;
    } while (v != 0);
    if (negative) digits[--n] = '-';
    print(digits + n);
}

void check(bool ok, const char* what) {
    counts().made += 1;
    if (ok) return;
    counts().failed += 1;
    print("FAILED: ");
    print(what);
    print("\n");
}

// The subject is printed before check adds its own text, so a failure reads "subject: FAILED:
// what". A passing check prints nothing but is still counted.
void checkAbout(const char* subject, bool ok, const char* what) {
    if (!ok) {
        print(subject);
        print(": ");
    }
    check(ok, what);
}

int checksMade() { return counts().made; }
int checksFailed() { return counts().failed; }

bool sameBytes(const void* a, const void* b, size_t length) {
    const unsigned char* x = static_cast<const unsigned char*>(a);
    const unsigned char* y = static_cast<const unsigned char*>(b);
    for (size_t i = 0; i < length; ++i) {
        if (x[i] != y[i]) return false;
    }
    return true;
}

// Adds up the blocks in use over the heaps of the process, whichever module allocated them.
HeapUse heapUse() {
    HeapUse use = {0, 0};
    void* heaps[kMaxHeaps];
    unsigned long n = GetProcessHeaps(kMaxHeaps, heaps);
    if (n > kMaxHeaps) n = kMaxHeaps;
    for (unsigned long h = 0; h < n; ++h) {
        // The lock keeps other threads from changing the heap during the walk, and must be
        // released before the next heap.
        HeapLock(heaps[h]);
        ProcessHeapEntry entry;
        // A null data pointer makes HeapWalk start at the heap's first entry; after that, the
        // entry carries the position from call to call.
        entry.data = 0;
        while (HeapWalk(heaps[h], &entry)) {
            if ((entry.flags & kBusyEntry) != 0) {
                use.blocks += 1;
                use.bytes += static_cast<long>(entry.dataSize);
            }
        }
        HeapUnlock(heaps[h]);
    }
    return use;
}

bool operator==(const HeapUse& a, const HeapUse& b) { return a.blocks == b.blocks && a.bytes == b.bytes; }

// Finds only modules that are already loaded, and takes no reference that would have to be
// released. Null means that the module is not loaded or lacks the name.
void* exportOf(const char* module, const char* name) {
    void* m = GetModuleHandleA(module);
    return m == 0 ? 0 : GetProcAddress(m, name);
}

// The object goes in ECX and the one argument on the stack. A callee that pops its argument gives
// popped = 4; one that leaves it to the caller gives 0, since ESP is then still 4 below the saved
// value.
ThiscallResult callThiscall(const void* function, void* object, const void* argument) {
    ThiscallResult r;
    // These copies are in-out operands because the callee may overwrite ECX and EDX.
    void* self = object;
    const void* pushed = argument;
    // ESI keeps the stack pointer from before the argument is pushed (the
    // callee preserves it); the difference after the call tells how much
    // the callee popped, and the stack pointer is put back either way.
    __asm__ volatile(
        "movl %%esp, %%esi\n\t"
        "pushl %[argument]\n\t"
        "call *%[function]\n\t"
        "movl %%esp, %[popped]\n\t"
        "subl %%esi, %[popped]\n\t"
        "addl $4, %[popped]\n\t"
        "movl %%esi, %%esp\n\t"
        : "=a"(r.result), [popped] "=&D"(r.popped), "+c"(self), [argument] "+d"(pushed)
        : [function] "b"(function)
        : "esi", "memory", "cc");
    return r;
}

// The object's first word is taken as the pointer to its virtual table. Slots count from 0 and are
// not checked against the table's length.
const void* slotOf(const void* object, int slot) {
    const void* const* table = *static_cast<const void* const* const*>(object);
    return table[slot];
}

void exitProcess(unsigned code) {
    ExitProcess(code);
    // ExitProcess is not declared as non-returning here, so the loop makes sure that control never
    // goes back to the caller.
    for (;;) {
    }
}

}  // namespace bare
