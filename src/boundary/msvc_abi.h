// Parsers and serializers for hosts compiled with Microsoft's compiler on
// 32-bit Windows. Such a host calls an object through a table laid out for
// its own ABI: the operations in declaration order, then one destructor slot
// holding a scalar deleting destructor. The factory entry points under the
// Microsoft names (Orvel.def) hand such hosts a small front object whose
// table has that layout and which forwards every operation to a parser or
// serializer of the library. Other builds make no front objects.
#ifndef ORVEL_BOUNDARY_MSVC_ABI_H
#define ORVEL_BOUNDARY_MSVC_ABI_H

#include "Orvel.h"

namespace orvel {

#if defined(_WIN32) && defined(__i386__) && defined(__GNUC__)
// When `parser` is a front object, destroys it with what it forwards to and
// returns true; returns false for every other pointer, null included.
bool deleteMsvcFront(::PullParser* parser);
bool deleteMsvcFront(::Serializer* serializer);
#else
inline bool deleteMsvcFront(::PullParser*) { return false; }
inline bool deleteMsvcFront(::Serializer*) { return false; }
#endif

}  // namespace orvel

#endif
