// Handing freed memory back to the system after a large piece of work (a
// shard saved, an XML tree dropped): glibc keeps many small freed blocks
// resident unless asked. Not under AddressSanitizer: its allocator replaces
// glibc's, whose arenas malloc_trim would then walk unset (a crash in
// threads).
#ifndef ORVEL_CONVERT_BASE_FREED_MEMORY_H
#define ORVEL_CONVERT_BASE_FREED_MEMORY_H

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVEL_CONVERT_SANITIZED_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ORVEL_CONVERT_SANITIZED_ALLOCATOR 1
#endif

#if defined(__GLIBC__) && !defined(ORVEL_CONVERT_SANITIZED_ALLOCATOR)
#include <malloc.h>
#endif

namespace ot {

inline void returnFreedMemory() {
#if defined(__GLIBC__) && !defined(ORVEL_CONVERT_SANITIZED_ALLOCATOR)
    malloc_trim(0);
#endif
}

}  // namespace ot

#endif
