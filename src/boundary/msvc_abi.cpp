// Entry points and front objects for hosts compiled with Microsoft's
// compiler (32-bit Windows only). Orvel.def exports them under the names
// that compiler gives the factory functions and the COrvel constructor.
//
// What differs from the layout this library is built with:
// - Microsoft's table has one destructor slot, after the operations (slot 16
//   of a parser, 19 of a serializer). It holds the scalar deleting
//   destructor: thiscall, one 4-byte flags argument that it pops, destroys
//   the object and frees its memory when bit 0 of the flags is set, returns
//   the object's address. This library's own tables have two slots there.
// - Constructors return the object's address in EAX.
// - The word before the table is the address of the type information; here
//   it is null, so typeid and dynamic_cast on a front object report that it
//   has none instead of reading foreign data.
// - An exception of this library cannot unwind through the host's frames.
//   The entry points and every operation that can fail catch them: the
//   factory entry points give null, and an operation that fails marks its
//   front failed (see OnFailure).
// The operations themselves agree: thiscall with callee cleanup, float and
// double results in st(0), long long in EDX:EAX.
#if defined(_WIN32) && defined(__i386__) && defined(__GNUC__)

#include "boundary/msvc_abi.h"

#include <cstring>
#include <new>
#include <type_traits>

namespace orvel {
namespace {

// What the front of a parser or serializer holds. The table pointer comes
// first: that is where the host looks for it.
template <typename Interface>
struct Front {
    const void* const* table;
    Interface* inner;
    // Set by an operation that failed; see OnFailure.
    bool failed;
};

// How an operation of a front treats failures (only running out of memory
// throws, and the length error of a byte array grown past its limit):
// - Plain: cannot fail, forwarded as it is.
// - Mark: forwarded; when it throws, the front becomes failed.
// - Skip: while the front is failed, not forwarded and the result is the
//   failure value; otherwise as Mark.
// - Restart: clears the failure first, then as Mark.
// A failed parser reports ERROR from next() and getEventType() until the next
// setInput() or reset(). A failed serializer ignores writes, and hands out an
// empty document and empty pools (null, size 0), until the next
// startDocument() or reset(): a document of size 0 is how the host learns
// that writing failed, since every real document has at least two bytes.
enum class OnFailure { Plain, Mark, Skip, Restart };

template <typename R>
R failureValue(int value) {
    if constexpr (std::is_void_v<R>) {
        return;
    } else if constexpr (std::is_pointer_v<R>) {
        return nullptr;
    } else {
        return static_cast<R>(value);
    }
}

template <auto Operation, OnFailure Mode, int FailureValue = 0>
struct Slot;

template <typename Interface, typename R, typename... A, R (Interface::*Operation)(A...), OnFailure Mode,
          int FailureValue>
struct Slot<Operation, Mode, FailureValue> {
    __attribute__((thiscall)) static R call(Front<Interface>* front, A... args) noexcept {
        if constexpr (Mode == OnFailure::Plain) {
            return (front->inner->*Operation)(args...);
        } else {
            if (Mode == OnFailure::Restart) front->failed = false;
            if (Mode == OnFailure::Skip && front->failed) return failureValue<R>(FailureValue);
            try {
                return (front->inner->*Operation)(args...);
            } catch (...) {
                front->failed = true;
                return failureValue<R>(FailureValue);
            }
        }
    }
};

// The scalar deleting destructor of a front.
template <typename Interface>
__attribute__((thiscall)) void* destroyFront(Front<Interface>* front, unsigned flags) noexcept {
    delete front->inner;
    front->inner = nullptr;
    if ((flags & 1u) != 0) delete front;
    return front;
}

// A table as the host reads it: the type-information word, then the slots.
template <int Slots>
struct Table {
    const void* typeInformation;
    const void* slots[Slots];
};

template <typename F>
const void* slotAddress(F function) {
    return reinterpret_cast<const void*>(function);
}

using P = ::PullParser;
using S = ::Serializer;
using O = OnFailure;

const Table<17> kParserTable = {
    nullptr,
    {
        slotAddress(&Slot<&P::reset, O::Restart>::call),
        slotAddress(&Slot<&P::setInput, O::Restart>::call),
        slotAddress(&Slot<&P::setImageData, O::Mark>::call),
        slotAddress(&Slot<&P::setReservedData, O::Plain>::call),
        slotAddress(&Slot<&P::setTextData, O::Mark>::call),
        slotAddress(&Slot<&P::getEventType, O::Skip, Orvel::ERROR>::call),
        slotAddress(&Slot<&P::next, O::Skip, Orvel::ERROR>::call),
        slotAddress(&Slot<&P::getTag, O::Plain>::call),
        slotAddress(&Slot<&P::getValueType, O::Plain>::call),
        slotAddress(&Slot<&P::getInt, O::Plain>::call),
        slotAddress(&Slot<&P::getLong, O::Plain>::call),
        slotAddress(&Slot<&P::getFloat, O::Plain>::call),
        slotAddress(&Slot<&P::getDouble, O::Plain>::call),
        slotAddress(&Slot<&P::getBytesLength, O::Plain>::call),
        slotAddress(&Slot<&P::getBytes, O::Plain>::call),
        slotAddress(&Slot<&P::getContext, O::Plain>::call),
        slotAddress(&destroyFront<P>),
    },
};

const Table<20> kSerializerTable = {
    nullptr,
    {
        slotAddress(&Slot<&S::reset, O::Restart>::call),
        slotAddress(&Slot<&S::startDocument, O::Restart>::call),
        slotAddress(&Slot<&S::endDocument, O::Skip>::call),
        slotAddress(&Slot<&S::startTag, O::Skip>::call),
        slotAddress(&Slot<&S::endTag, O::Skip>::call),
        slotAddress(&Slot<&S::writeBytes, O::Skip>::call),
        slotAddress(&Slot<&S::writeDouble, O::Skip>::call),
        slotAddress(&Slot<&S::writeFloat, O::Skip>::call),
        slotAddress(&Slot<&S::writeLong, O::Skip>::call),
        slotAddress(&Slot<&S::writeInt, O::Skip>::call),
        slotAddress(&Slot<&S::getData, O::Skip>::call),
        slotAddress(&Slot<&S::getImageData, O::Skip>::call),
        slotAddress(&Slot<&S::getReservedData, O::Plain>::call),
        slotAddress(&Slot<&S::getTextData, O::Skip>::call),
        slotAddress(&Slot<&S::getDataSize, O::Skip>::call),
        slotAddress(&Slot<&S::getImageDataSize, O::Skip>::call),
        slotAddress(&Slot<&S::getReservedDataSize, O::Plain>::call),
        slotAddress(&Slot<&S::getTextDataSize, O::Skip>::call),
        slotAddress(&Slot<&S::getContext, O::Plain>::call),
        slotAddress(&destroyFront<S>),
    },
};

template <typename Interface>
const void* const* tableFor();
template <>
const void* const* tableFor<P>() {
    return kParserTable.slots;
}
template <>
const void* const* tableFor<S>() {
    return kSerializerTable.slots;
}

// Wraps what `make` returns in a new front; null when either allocation
// fails, with nothing left allocated.
template <typename Interface, typename Make>
Interface* newFront(Make make, long handle) noexcept {
    Front<Interface>* front = new (std::nothrow) Front<Interface>{tableFor<Interface>(), nullptr, false};
    if (front == nullptr) return nullptr;
    try {
        front->inner = make(handle);
    } catch (...) {
        delete front;
        return nullptr;
    }
    return reinterpret_cast<Interface*>(front);
}

template <typename Interface>
bool deleteIfFront(Interface* object) {
    if (object == nullptr) return false;
    const void* const* table = nullptr;
    std::memcpy(&table, static_cast<const void*>(object), sizeof table);
    if (table != tableFor<Interface>()) return false;
    destroyFront(reinterpret_cast<Front<Interface>*>(object), 1u);
    return true;
}

}  // namespace

bool deleteMsvcFront(::PullParser* parser) { return deleteIfFront(parser); }
bool deleteMsvcFront(::Serializer* serializer) { return deleteIfFront(serializer); }

}  // namespace orvel

// The entry points that Orvel.def exports under Microsoft's names. The
// factory functions are cdecl in both ABIs; they differ from the library's
// own in what they return (a front object) and in giving null instead of
// throwing.
extern "C" {

PullParser* orvelMsvcNewPullParser(long handle) noexcept {
    return orvel::newFront<PullParser>(&Orvel::Factory::newPullParser, handle);
}

Serializer* orvelMsvcNewSerializer(long handle) noexcept {
    return orvel::newFront<Serializer>(&Orvel::Factory::newSerializer, handle);
}

// COrvel's constructor, returning the object's address as Microsoft's
// compiler expects of every constructor.
__attribute__((thiscall)) COrvel* orvelMsvcConstructCOrvel(COrvel* object) noexcept {
    return ::new (static_cast<void*>(object)) COrvel();
}

}  // extern "C"

#endif
