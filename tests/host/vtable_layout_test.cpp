// The calling contract of the exported classes: hosts call every operation
// through its slot in the virtual-call table, so each operation must stay at
// its slot with its argument and result kinds. The tests call slot i of an
// object as a plain function (the object pointer first), as a host built
// with another compiler would, and check that the operation of slot i ran:
// first on recording stand-ins derived from the two classes, then on the
// library's own parser and serializer.
//
// The layout is the one of the Itanium C++ ABI, which g++ and clang use on
// x86-64 and i386 Linux and MinGW uses on 32-bit Windows: one slot per
// operation in declaration order, then two for the virtual destructor (the
// complete-object destructor, then the deleting destructor). On 32-bit
// Windows member functions take the object pointer in ECX (thiscall), so the
// slot functions are called with that convention there.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "host_support.h"

namespace {

using orvel_host::captured;

#if defined(_WIN32) && defined(__i386__)
// With an ordinary pointer type the object address would go on the stack while the member function
// looks for it in ECX. The remaining arguments are on the stack under this convention.
template <typename R, typename... A>
using SlotFunction = R(__attribute__((thiscall)) *)(void*, A...);
#else
// Here a member function receives its object as a hidden first argument, in the place where a
// plain function takes its first pointer, so no attribute is needed.
template <typename R, typename... A>
using SlotFunction = R (*)(void*, A...);
#endif

// Calls slot `slot` of the virtual-call table of `object`.
template <typename R, typename... A>
R callSlot(void* object, int slot, A... args) {
    // The first word of the object is its table pointer. Copying the bytes avoids reading the
    // object through a pointer of an unrelated type.
    void* const* table = nullptr;
    std::memcpy(&table, object, sizeof table);
    SlotFunction<R, A...> fn = nullptr;
    // The table pointer addresses the first virtual function, past the ABI's own entries before
    // it, so index 0 is the first operation. The copy turns a data pointer into a function pointer
    // without a cast between the two kinds.
    std::memcpy(&fn, &table[slot], sizeof fn);
    // The callers spell out A instead of leaving it to deduction, because nothing checks the call
    // against the real operation: a float passed as a double, for instance, would be read wrongly.
    return fn(object, args...);
}

// Only addresses inside these arrays matter, not their contents. Different operations use
// different offsets, so a pointer that reached the wrong operation or argument position can be
// told apart.
const unsigned char kBytes[16] = {0};
const unsigned short kUnits[4] = {0};

// Records the name and arguments of each operation called and returns a
// result that names the operation.
class RecordingParser final : public PullParser {
public:
    void reset() override { log = "reset"; }
    // The pointer is compared with the one the slot table passes for this operation and logged as
    // p or ?, so the expected log also covers it.
    void setInput(const unsigned char* d, int n, bool c) override {
        log = "setInput" + args(d == kBytes + 1, n, c);
    }
    void setImageData(const unsigned char* d, int n, bool c) override {
        log = "setImageData" + args(d == kBytes + 2, n, c);
    }
    void setReservedData(const void* d, int n, bool c) override {
        log = "setReservedData" + args(d == kBytes + 3, n, c);
    }
    void setTextData(const unsigned short* d, int n, bool c) override {
        log = "setTextData" + args(d == kUnits + 1, n, c);
    }
    // The comma operator records the name and then yields the result. The integer results are 100
    // plus the slot, so slot 5 gives 105 and a neighbour's answer is recognisable.
    int getEventType() override { return (log = "getEventType", 105); }
    int next() override { return (log = "next", 106); }
    int getTag() override { return (log = "getTag", 107); }
    int getValueType() override { return (log = "getValueType", 108); }
    // Negative, so that the sign of the result is checked as well.
    int getInt() override { return (log = "getInt", -109); }
    // Wider than 32 bits: the full value is 78187493530, while a result cut to its low word would
    // read 878082202.
    long long getLong() override { return (log = "getLong", 0x123456789ALL); }
    // 11.5 and the 12.25 below are exact in binary, so their text form has no rounding to allow
    // for.
    float getFloat() override { return (log = "getFloat", 11.5f); }
    double getDouble() override { return (log = "getDouble", 12.25); }
    int getBytesLength() override { return (log = "getBytesLength", 113); }
    const unsigned char* getBytes() override { return (log = "getBytes", kBytes + 14); }
    long getContext() override { return (log = "getContext", 115L); }
    // The count lives outside the object because the test reads it after the object is gone. The
    // pointer must be set before destruction, since it starts out null.
    ~RecordingParser() override { *destroyed += 1; }

    // The deleting destructor finds this operator through the class and calls it, while the
    // complete-object destructor does not. That difference is what tells the two destructor slots
    // apart.
    static void operator delete(void* p) {
        deleted += 1;
        ::operator delete(p);
    }

    // Builds the text the slot table expects, for example "(p,7,1)" for a matching pointer, a
    // length of 7 and true.
    static std::string args(bool pointerOk, int n, bool c) {
        return std::string("(") + (pointerOk ? "p" : "?") + "," + std::to_string(n) + "," + (c ? "1" : "0") +
               ")";
    }

    std::string log;
    int* destroyed = nullptr;
    // Static, because operator delete runs without an object; it therefore adds up over all
    // objects of the class.
    static int deleted;
};
int RecordingParser::deleted = 0;

// Works like RecordingParser, with 200 plus the slot as integer results, so that an answer from
// the wrong class would also stand out.
class RecordingSerializer final : public Serializer {
public:
    void reset() override { log = "reset"; }
    void startDocument() override { log = "startDocument"; }
    void endDocument() override { log = "endDocument"; }
    void startTag(int tag) override { log = "startTag(" + std::to_string(tag) + ")"; }
    void endTag(int tag) override { log = "endTag(" + std::to_string(tag) + ")"; }
    void writeBytes(int tag, const void* d, int n) override {
        log = "writeBytes(" + std::to_string(tag) + "," + (d == kBytes + 5 ? "p" : "?") + "," +
              std::to_string(n) + ")";
    }
    void writeDouble(int tag, double v) override {
        // std::to_string prints six decimals, which is why the table expects 2.5 as 2.500000.
        log = "writeDouble(" + std::to_string(tag) + "," + std::to_string(v) + ")";
    }
    void writeFloat(int tag, float v) override {
        log = "writeFloat(" + std::to_string(tag) + "," + std::to_string(v) + ")";
    }
    void writeLong(int tag, long long v) override {
        log = "writeLong(" + std::to_string(tag) + "," + std::to_string(v) + ")";
    }
    void writeInt(int tag, int v) override {
        log = "writeInt(" + std::to_string(tag) + "," + std::to_string(v) + ")";
    }
    // The offset of a returned byte pointer equals the slot, here 10. getTextData at slot 13
    // returns kUnits + 3 instead, as that array has four elements.
    const unsigned char* getData() override { return (log = "getData", kBytes + 10); }
    const unsigned char* getImageData() override { return (log = "getImageData", kBytes + 11); }
    const void* getReservedData() override { return (log = "getReservedData", kBytes + 12); }
    const unsigned short* getTextData() override { return (log = "getTextData", kUnits + 3); }
    int getDataSize() override { return (log = "getDataSize", 214); }
    int getImageDataSize() override { return (log = "getImageDataSize", 215); }
    int getReservedDataSize() override { return (log = "getReservedDataSize", 216); }
    int getTextDataSize() override { return (log = "getTextDataSize", 217); }
    long getContext() override { return (log = "getContext", 218L); }
    ~RecordingSerializer() override { *destroyed += 1; }

    // Counts apart from the parser's operator, so the two destructor checks do not disturb each
    // other.
    static void operator delete(void* p) {
        deleted += 1;
        ::operator delete(p);
    }

    std::string log;
    int* destroyed = nullptr;
    static int deleted;
};
int RecordingSerializer::deleted = 0;

// Neither class has data members, and both can be made, copied and assigned
// by what derives from them.
class EmptyParser : public PullParser {};
// Only the sizes of these two classes are taken and no object is made, so it does not matter
// whether they implement the operations.
class EmptySerializer : public Serializer {};
// A data member added to the base would move the members of classes derived from it. The assertion
// stops the build in that case.
static_assert(sizeof(EmptyParser) == sizeof(void*), "PullParser holds only its table pointer");
static_assert(sizeof(EmptySerializer) == sizeof(void*), "Serializer holds only its table pointer");
static_assert(std::is_default_constructible<RecordingParser>::value, "default constructor");
// Copying a derived class needs an accessible copy constructor in its base, so these assertions on
// the recorders test the bases too.
static_assert(std::is_copy_constructible<RecordingParser>::value, "copy constructor");
static_assert(std::is_copy_assignable<RecordingParser>::value, "copy assignment");
static_assert(std::is_default_constructible<RecordingSerializer>::value, "default constructor");
static_assert(std::is_copy_constructible<RecordingSerializer>::value, "copy constructor");
static_assert(std::is_copy_assignable<RecordingSerializer>::value, "copy assignment");
// The destructor has slots in the table only if it is virtual, which checkDestructorSlots relies
// on.
static_assert(std::has_virtual_destructor<PullParser>::value, "virtual destructor");
static_assert(std::has_virtual_destructor<Serializer>::value, "virtual destructor");

// Takes the numeric results; pointers must go to the overload below.
template <typename T>
std::string str(T v) {
    return std::to_string(v);
}
// Chosen only for an exact const void*. A const unsigned char* would match the template better and
// fail to compile in std::to_string, hence the casts in the slot tables.
std::string str(const void* p) {
    // Turns an address into an offset that is the same in each run: kBytes + 14 becomes
    // "bytes+14". The end of the array is excluded.
    if (p >= static_cast<const void*>(kBytes) && p < static_cast<const void*>(kBytes + 16)) {
        return "bytes+" + std::to_string(static_cast<const unsigned char*>(p) - kBytes);
    }
    // Counts in elements, not bytes, so kUnits + 3 gives "units+3".
    if (p >= static_cast<const void*>(kUnits) && p < static_cast<const void*>(kUnits + 4)) {
        return "units+" + std::to_string(static_cast<const unsigned short*>(p) - kUnits);
    }
    return "?";
}

// The lambda hides the signature of its operation, so operations with different arguments and
// results fit in one table. Lambdas without captures convert to the plain function pointer stored
// here.
struct SlotCase {
    int slot;
    const char* log;     // what the operation recorded
    const char* result;  // its result, "" for none
    std::string (*call)(void* object, int slot);
};

// Listed in slot order, which checkSlots requires. Operations without a result use the comma
// operator to make the call and then return an empty string.
const SlotCase kParserSlots[] = {
    {0, "reset", "", [](void* o, int s) { return callSlot<void>(o, s), std::string(); }},
    {1, "setInput(p,7,1)", "",
     [](void* o, int s) {
         // The lengths 7, 8, -9 and 10 differ between the four setters, so mixed-up slots or
         // arguments show in the log.
         return callSlot<void, const unsigned char*, int, bool>(o, s, kBytes + 1, 7, true), std::string();
     }},
    {2, "setImageData(p,8,0)", "",
     [](void* o, int s) {
         return callSlot<void, const unsigned char*, int, bool>(o, s, kBytes + 2, 8, false), std::string();
     }},
    {3, "setReservedData(p,-9,1)", "",
     [](void* o, int s) {
         // A negative length shows that the int arrives with its sign; the recorder only logs it
         // and reads no data.
         return callSlot<void, const void*, int, bool>(o, s, kBytes + 3, -9, true), std::string();
     }},
    {4, "setTextData(p,10,1)", "",
     [](void* o, int s) {
         return callSlot<void, const unsigned short*, int, bool>(o, s, kUnits + 1, 10, true), std::string();
     }},
    {5, "getEventType", "105", [](void* o, int s) { return str(callSlot<int>(o, s)); }},
    {6, "next", "106", [](void* o, int s) { return str(callSlot<int>(o, s)); }},
    {7, "getTag", "107", [](void* o, int s) { return str(callSlot<int>(o, s)); }},
    {8, "getValueType", "108", [](void* o, int s) { return str(callSlot<int>(o, s)); }},
    {9, "getInt", "-109", [](void* o, int s) { return str(callSlot<int>(o, s)); }},
    {10, "getLong", "78187493530", [](void* o, int s) { return str(callSlot<long long>(o, s)); }},
    {11, "getFloat", "11.500000", [](void* o, int s) { return str(callSlot<float>(o, s)); }},
    {12, "getDouble", "12.250000", [](void* o, int s) { return str(callSlot<double>(o, s)); }},
    {13, "getBytesLength", "113", [](void* o, int s) { return str(callSlot<int>(o, s)); }},
    {14, "getBytes", "bytes+14",
     [](void* o, int s) { return str(static_cast<const void*>(callSlot<const unsigned char*>(o, s))); }},
    {15, "getContext", "115", [](void* o, int s) { return str(callSlot<long>(o, s)); }},
};

// The tags differ as well, 57 for startTag and 58 for endTag, so two operations with the same
// signature cannot pass for each other.
const SlotCase kSerializerSlots[] = {
    {0, "reset", "", [](void* o, int s) { return callSlot<void>(o, s), std::string(); }},
    {1, "startDocument", "", [](void* o, int s) { return callSlot<void>(o, s), std::string(); }},
    {2, "endDocument", "", [](void* o, int s) { return callSlot<void>(o, s), std::string(); }},
    {3, "startTag(57)", "", [](void* o, int s) { return callSlot<void, int>(o, s, 57), std::string(); }},
    {4, "endTag(58)", "", [](void* o, int s) { return callSlot<void, int>(o, s, 58), std::string(); }},
    {5, "writeBytes(128,p,3)", "",
     [](void* o, int s) {
         // The pointer sits between two ints, which pins the order tag, data, length.
         return callSlot<void, int, const void*, int>(o, s, 128, kBytes + 5, 3), std::string();
     }},
    {6, "writeDouble(97,2.500000)", "",
     [](void* o, int s) { return callSlot<void, int, double>(o, s, 97, 2.5), std::string(); }},
    {7, "writeFloat(112,1.250000)", "",
     [](void* o, int s) { return callSlot<void, int, float>(o, s, 112, 1.25f), std::string(); }},
    {8, "writeLong(98,-81985529216486895)", "",
     [](void* o, int s) {
         // Needs more than 32 bits, so losing the upper half or swapping the halves, which i386
         // passes as two stack words, would change the logged number.
         return callSlot<void, int, long long>(o, s, 98, -0x123456789ABCDEFLL), std::string();
     }},
    {9, "writeInt(96,-300)", "",
     [](void* o, int s) { return callSlot<void, int, int>(o, s, 96, -300), std::string(); }},
    {10, "getData", "bytes+10",
     [](void* o, int s) { return str(static_cast<const void*>(callSlot<const unsigned char*>(o, s))); }},
    {11, "getImageData", "bytes+11",
     [](void* o, int s) { return str(static_cast<const void*>(callSlot<const unsigned char*>(o, s))); }},
    {12, "getReservedData", "bytes+12", [](void* o, int s) { return str(callSlot<const void*>(o, s)); }},
    {13, "getTextData", "units+3",
     [](void* o, int s) { return str(static_cast<const void*>(callSlot<const unsigned short*>(o, s))); }},
    {14, "getDataSize", "214", [](void* o, int s) { return str(callSlot<int>(o, s)); }},
    {15, "getImageDataSize", "215", [](void* o, int s) { return str(callSlot<int>(o, s)); }},
    {16, "getReservedDataSize", "216", [](void* o, int s) { return str(callSlot<int>(o, s)); }},
    {17, "getTextDataSize", "217", [](void* o, int s) { return str(callSlot<int>(o, s)); }},
    {18, "getContext", "218", [](void* o, int s) { return str(callSlot<long>(o, s)); }},
};

// Stated apart from the table so that a missing or added entry is noticed. It is also the index of
// the first destructor slot: 16 here, with 17 for the deleting one.
const int kParserOperations = 16;
const int kSerializerOperations = 19;

// N is deduced from the array, so the table's length cannot be passed wrongly.
template <typename Recorder, size_t N>
void checkSlots(const SlotCase (&slots)[N], int operations) {
    // Stops before the loop, which runs to operations and would read beyond a table that is too
    // short.
    ASSERT_EQ(static_cast<int>(N), operations);
    // Declared before r, because the destructor of r still writes to it when the function ends.
    int destroyed = 0;
    Recorder r;
    r.destroyed = &destroyed;
    for (int i = 0; i < operations; ++i) {
        const SlotCase& c = slots[i];
        SCOPED_TRACE(c.log);
        // A position that differs from the slot number means a duplicate or a gap in the table,
        // and the remaining comparisons would then say little.
        ASSERT_EQ(c.slot, i);
        // Without this, the log of the previous slot would remain if a call recorded nothing.
        r.log.clear();
        EXPECT_EQ(c.call(static_cast<void*>(&r), c.slot), c.result);
        EXPECT_EQ(r.log, c.log);
    }
}

TEST(HostVirtualLayout, ParserOperationsAreAtTheirSlots) {
    checkSlots<RecordingParser>(kParserSlots, kParserOperations);
}

TEST(HostVirtualLayout, SerializerOperationsAreAtTheirSlots) {
    checkSlots<RecordingSerializer>(kSerializerSlots, kSerializerOperations);
}

// The two destructor slots after the operations: the first destroys, the
// second destroys and frees.
template <typename Recorder>
void checkDestructorSlots(int operations) {
    int destroyed = 0;
    // The counter is static and may already be above zero, so only the difference counts.
    int deletedBefore = Recorder::deleted;
    // Raw storage, because the slot call is what ends the object's life. A plain local variable
    // would be destroyed a second time at the end of the function.
    alignas(Recorder) unsigned char storage[sizeof(Recorder)];
    Recorder* inPlace = new (storage) Recorder();
    inPlace->destroyed = &destroyed;
    // For the parser this is slot 16: the object is destroyed, and its memory, which is not from
    // the heap, must not be freed.
    callSlot<void>(static_cast<void*>(inPlace), operations);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(Recorder::deleted, deletedBefore);

    // This one comes from new because slot operations + 1 also frees it; there must be no delete
    // afterwards.
    Recorder* onHeap = new Recorder();
    onHeap->destroyed = &destroyed;
    callSlot<void>(static_cast<void*>(onHeap), operations + 1);
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(Recorder::deleted, deletedBefore + 1);
}

TEST(HostVirtualLayout, DestructorSlotsFollowTheOperations) {
    checkDestructorSlots<RecordingParser>(kParserOperations);
    checkDestructorSlots<RecordingSerializer>(kSerializerOperations);
}

// The library's own objects, called through the same slots.

using Doc = std::vector<unsigned char>;

TEST(HostVirtualLayout, LibraryParserAnswersThroughItsSlots) {
    PullParser* p = nullptr;
    // captured returns the lines printed while the function runs, as the comparison below shows;
    // here they are dropped.
    captured([&] { p = Orvel::Factory::newPullParser(0); });
    void* o = static_cast<void*>(p);
    // 57 { 96 = 300, 112 = 1.5f, 128 = bytes AA BB }
    const Doc doc = {0x00, 0x0F, 0x39, 0x0D, 0x60, 0xAC, 0x02, 0x70, 0x00,
                     0x00, 0xC0, 0x3F, 0x80, 0x03, 0x00, 0xAA, 0xBB};
    // The printed lines are part of what is compared: they show that slot 1 ran setInput.
    const std::string setInputLines = captured([&] {
        callSlot<void, const unsigned char*, int, bool>(o, 1, doc.data(), static_cast<int>(doc.size()),
                                                        false);
    });
    EXPECT_EQ(setInputLines, "handContext reset\nstart parse...\n");
    EXPECT_EQ(callSlot<int>(o, 5), Orvel::START_DOCUMENT);
    const unsigned char image[2] = {1, 2};
    const unsigned short text[2] = {3, 4};
    // Images, reserved data and text are set after the input, and the event must still be
    // START_DOCUMENT afterwards.
    callSlot<void, const unsigned char*, int, bool>(o, 2, image, 2, true);
    callSlot<void, const void*, int, bool>(o, 3, image, 2, true);
    callSlot<void, const unsigned short*, int, bool>(o, 4, text, 2, true);
    EXPECT_EQ(callSlot<int>(o, 5), Orvel::START_DOCUMENT);

    // The first tag reported is the root, although the body begins with 0x39, which is tag 57.
    EXPECT_EQ(callSlot<int>(o, 6), Orvel::START_TAG);
    EXPECT_EQ(callSlot<int>(o, 7), Orvel::ROOT_TAG);
    EXPECT_EQ(callSlot<int>(o, 8), Orvel::VALUE_NONE);
    EXPECT_EQ(callSlot<int>(o, 6), Orvel::START_TAG);
    EXPECT_EQ(callSlot<int>(o, 7), 57);
    EXPECT_EQ(callSlot<int>(o, 6), Orvel::VALUE);
    EXPECT_EQ(callSlot<int>(o, 8), Orvel::VALUE_INT);
    // The varint AC 02 gives 0x2C + 2 * 128 = 300.
    EXPECT_EQ(callSlot<int>(o, 9), 300);
    // Only the low word is compared, since for an int value the upper word is left over from the
    // node.
    EXPECT_EQ(callSlot<long long>(o, 10) & 0xFFFFFFFFLL, 300);
    EXPECT_EQ(callSlot<int>(o, 6), Orvel::VALUE);
    EXPECT_EQ(callSlot<int>(o, 7), 112);
    EXPECT_EQ(callSlot<int>(o, 8), Orvel::VALUE_FLOAT);
    EXPECT_EQ(callSlot<float>(o, 11), 1.5f);
    EXPECT_EQ(callSlot<double>(o, 12), 1.5);
    EXPECT_EQ(callSlot<int>(o, 6), Orvel::VALUE);
    EXPECT_EQ(callSlot<int>(o, 8), Orvel::VALUE_BYTES);
    EXPECT_EQ(callSlot<int>(o, 13), 2);
    // The result points into doc itself, at the byte AA at index 15, so doc has to outlive the
    // parser's use of it.
    EXPECT_EQ(callSlot<const unsigned char*>(o, 14), doc.data() + 15);
    // The value is not known here, so the slot's answer is compared with that of an ordinary
    // virtual call.
    EXPECT_EQ(callSlot<long>(o, 15), p->getContext());
    EXPECT_EQ(captured([&] { callSlot<void>(o, 0); }), "handContext reset\n");
    // After reset the parser no longer stands on an event of the old input and answers ERROR.
    EXPECT_EQ(callSlot<int>(o, 5), Orvel::ERROR);
    captured([&] { Orvel::Factory::delPullParser(p); });
}

TEST(HostVirtualLayout, LibrarySerializerAnswersThroughItsSlots) {
    Serializer* s = nullptr;
    captured([&] { s = Orvel::Factory::newSerializer(0); });
    void* o = static_cast<void*>(s);
    const unsigned char run[2] = {0xAA, 0xBB};
    // The slots are called in the order a document needs, not by number: start document, start
    // tag, the values, end tag, end document. The data is fetched only after that.
    captured([&] {
        callSlot<void>(o, 1);
        callSlot<void, int>(o, 3, 57);
        callSlot<void, int, int>(o, 9, 96, 300);
        callSlot<void, int, double>(o, 6, 97, 2.5);
        callSlot<void, int, float>(o, 7, 112, 1.5f);
        callSlot<void, int, long long>(o, 8, 98, 7);
        callSlot<void, int, const void*, int>(o, 5, 128, run, 2);
        callSlot<void, int>(o, 4, 57);
        callSlot<void>(o, 2);
    });
    const unsigned char* data = callSlot<const unsigned char*>(o, 10);
    const int size = callSlot<int>(o, 14);
    // Ends the test before the parser further down is given a null pointer.
    ASSERT_NE(data, nullptr);
    ASSERT_GT(size, 0);
    EXPECT_EQ(data, s->getData());
    EXPECT_EQ(size, s->getDataSize());
    EXPECT_EQ(callSlot<const unsigned char*>(o, 11), s->getImageData());
    EXPECT_EQ(callSlot<int>(o, 15), s->getImageDataSize());
    // Nothing written above produces reserved data, so a null pointer and a size of 0 are
    // expected.
    EXPECT_EQ(callSlot<const void*>(o, 12), nullptr);
    EXPECT_EQ(callSlot<int>(o, 16), 0);
    EXPECT_EQ(callSlot<const unsigned short*>(o, 13), s->getTextData());
    EXPECT_EQ(callSlot<int>(o, 17), s->getTextDataSize());
    EXPECT_EQ(callSlot<long>(o, 18), s->getContext());

    // What the slots wrote reads back as the value records, in order.
    PullParser* p = nullptr;
    captured([&] { p = Orvel::Factory::newPullParser(0); });
    std::string events;
    captured([&] {
        // data is the serializer's own buffer, so the serializer is deleted only after the parser
        // has finished with it.
        p->setInput(data, size, true);
        // The closing event ends the loop without being added, so events holds tags and values
        // only.
        for (int e = p->next(); e != Orvel::END_DOCUMENT && e != Orvel::ERROR; e = p->next()) {
            events += std::to_string(e) + ":" + std::to_string(p->getTag()) + " ";
            if (e == Orvel::VALUE && p->getTag() == 112) events += "=" + std::to_string(p->getFloat()) + " ";
            if (e == Orvel::VALUE && p->getTag() == 96) events += "=" + std::to_string(p->getInt()) + " ";
            if (e == Orvel::VALUE && p->getTag() == 128)
                events += "=b" + std::to_string(p->getBytesLength()) + " ";
        }
    });
    // 3 is a start tag, 5 a value and 4 an end tag. Tags 97 and 98 are missing: the calls to
    // writeDouble and writeLong leave no value in the document.
    EXPECT_EQ(events, "3:85 3:57 5:96 =300 5:112 =1.500000 5:128 =b2 4:57 ");
    EXPECT_EQ(captured([&] { callSlot<void>(o, 0); }), "handContext reset\n");
    captured([&] { Orvel::Factory::delPullParser(p); });
    captured([&] { Orvel::Factory::delSerializer(s); });
}

}  // namespace
