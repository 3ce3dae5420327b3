// A host compiled for Microsoft's C++ ABI (clang-cl, i686-pc-windows-msvc)
// and linked with Orvel.lib, as a Visual Studio project would be, without a
// C runtime. It writes the documents of examples of docs/format.md through
// the serializer's operations, compares their bytes, reads them back through
// the parser's operations, uses every name of Orvel.def, and destroys objects
// through the factory and through delete. Exit status 0 when every check
// passed.
#include "Orvel.h"
#include "OrvelGeometry.h"
#include "OrvelLines.h"
#include "OrvelPage.h"
#include "bare_runtime.h"

namespace {

using bare::check;
using bare::checkAbout;

// ---- the examples --------------------------------------------------------

const float kPoints[] = {1.0f, 2.0f, 3.5f, 0.25f};
const float kPressure[] = {0.5f, 1.0f};
// What a reader gives back for kPressure. The stored form is coarser than a float: 0.5 survives
// unchanged, but 1.0 returns as 0.99609375, which is 255/256. Comparisions of read pressure have
// to use this array, not kPressure.
const float kPressureRead[] = {0.5f, 0.99609375f};
const unsigned char kVerbs[] = {0x01, 0x02, 0x02, 0x03};
const unsigned char kAbc[] = {0x61, 0x62, 0x63};
const unsigned char kImage[] = {0x01, 0x02, 0x03, 0x04, 0x05};
// Four bytes that make two 16-bit units. The serializer reports the text pool in units and the
// parser reports a byte run in bytes, so both 2 and 4 turn up as the length of this text.
const unsigned char kText[] = {0x41, 0x00, 0x42, 0x00};

// An event a reader reports; for a value, what it holds.
struct Event {
    int event;
    int tag;
    int valueType;
    // For a byte run this holds the length as well, because getInt on such a value is expected to
    // return it.
    int intValue;
    float floatValue;
    const unsigned char* bytes;
    int bytesLength;
    // Non-null marks a stroke. valueMatches then compares the whole path and ignores the integer,
    // float and byte fields.
    const PathData* stroke;
};

// For events that carry no value. Event has no default values, so the fields that do not apply are
// written out as zero here, and an event is still a compile-time constant.
constexpr Event tagEvent(int event, int tag) {
    Event e = {event, tag, 0, 0, 0.0f, 0, 0, 0};
    return e;
}
constexpr Event intValue(int tag, int value) {
    Event e = {Orvel::VALUE, tag, Orvel::VALUE_INT, value, 0.0f, 0, 0, 0};
    return e;
}
constexpr Event floatValue(int tag, float value) {
    Event e = {Orvel::VALUE, tag, Orvel::VALUE_FLOAT, 0, value, 0, 0, 0};
    return e;
}
// The length goes in twice, as intValue and as bytesLength, since a reader returns it through
// getInt and through getBytesLength.
constexpr Event bytesValue(int tag, const unsigned char* bytes, int length) {
    Event e = {Orvel::VALUE, tag, Orvel::VALUE_BYTES, length, 0.0f, bytes, length, 0};
    return e;
}
// A stroke is announced with the value type VALUE_INT, so the type alone does not tell it from a
// plain integer. The 0 in intValue is a filler that valueMatches does not compare.
constexpr Event strokeValue(int tag, const PathData* stroke) {
    Event e = {Orvel::VALUE, tag, Orvel::VALUE_INT, 0, 0.0f, 0, 0, stroke};
    return e;
}

// The counts are numbers of array elements: 4 floats are two points, and with them go two
// pressures. A track has pressure and no verbs; the outline below has verbs and no pressure.
constexpr PathData kTrack = {kPoints, 4, kPressure, 2, 0, 0, 0};
// The expected result of reading kTrack. It differs in the pressure array alone, as these point
// values survive storage exactly.
constexpr PathData kTrackRead = {kPoints, 4, kPressureRead, 2, 0, 0, 0};
// Used both as the input and as the expected result, because its points and verbs come back
// unchanged.
constexpr PathData kOutline = {kPoints, 4, 0, 0, kVerbs, 4, 0};

// Room for the longest event list of kExamples, which has 10 entries. A longer list needs a larger
// value here or the table does not compile.
const int kMaxEvents = 12;

struct Example {
    const char* name;
    // Must write one complete document, from startDocument to endDocument, on the serializer it is
    // given. runExample calls it once per serializer.
    void (*write)(Serializer*);
    const unsigned char* document;
    int documentLength;
    // Expected content of the image pool, null with length 0 when the example puts nothing there.
    const unsigned char* image;
    int imageLength;
    const unsigned char* text;  // bytes of the text pool
    // The serializer counts this pool in 16-bit units, so checkWritten doubles its figure before
    // comparing: 2 units match a textLength of 4.
    int textLength;             // in bytes
    Event events[kMaxEvents];   // after START_DOCUMENT, up to END_DOCUMENT
    // Entries of `events` in use. The rest of the array is zero-filled and is not looked at, so
    // this number has to be raised along with the list.
    int eventCount;
};

void writeInteger(Serializer* s) {
    s->startDocument();
    s->writeInt(100, 300);
    s->endDocument();
}

// The integer example with a 64-bit and a double write added: no record
// kind stores either, so the document stays the same.
void writeIntegerAndWider(Serializer* s) {
    s->startDocument();
    s->writeLong(96, 5);
    s->writeInt(100, 300);
    s->writeDouble(112, 2.5);
    s->endDocument();
}

// Tags opened with startTag are closed in reverse order before endDocument. The reader must report
// the same nesting: START_TAG 57, the value, END_TAG 57, all inside the root tag.
void writeNegativeInContainer(Serializer* s) {
    s->startDocument();
    s->startTag(57);
    s->writeInt(96, -1);
    s->endTag(57);
    s->endDocument();
}

void writeFloat(Serializer* s) {
    s->startDocument();
    s->writeFloat(112, 1.0f);
    s->endDocument();
}

void writeByteArray(Serializer* s) {
    s->startDocument();
    s->writeBytes(200, kAbc, 3);
    s->endDocument();
}

// The constant TAG_TRACK is used for writing while the expected event spells out 84, so a changed
// constant shows up as a failed check. The outline does the same with 83.
void writeTrack(Serializer* s) {
    s->startDocument();
    s->startTag(57);
    Orvel::writePathData(s, Orvel::TAG_TRACK, &kTrack);
    s->endTag(57);
    s->endDocument();
}

void writeOutline(Serializer* s) {
    s->startDocument();
    s->startTag(57);
    Orvel::writePathData(s, Orvel::TAG_OUTLINE, &kOutline);
    s->endTag(57);
    s->endDocument();
}

// Both byte runs leave the document and go to pools: tag 69 to the image pool, tag 70 to the text
// pool. On reading, each one comes back as three events, for example START_TAG 69, a VALUE with
// tag 77 that holds the bytes, and END_TAG 69.
void writeImageAndText(Serializer* s) {
    s->startDocument();
    s->startTag(57);
    s->writeBytes(69, kImage, 5);
    s->writeBytes(70, kText, 4);
    s->endTag(57);
    s->endDocument();
}

// Expected documents, compared byte for byte. Their lengths are repeated as plain numbers in
// kExamples, and for this one and kFloatDoc in later checks too (5 and 7), so a change of size has
// to be made in those places as well. Two examples and several failure checks share this array.
const unsigned char kIntegerDoc[] = {0x00, 0x03, 0x64, 0xAC, 0x02};
const unsigned char kNegativeDoc[] = {0x00, 0x08, 0x39, 0x06, 0x60, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F};
const unsigned char kFloatDoc[] = {0x00, 0x05, 0x70, 0x00, 0x00, 0x80, 0x3F};
const unsigned char kByteArrayDoc[] = {0x00, 0x06, 0xC8, 0x04, 0x00, 0x61, 0x62, 0x63};
const unsigned char kTrackDoc[] = {0x00, 0x1A, 0x05, 0x01, 0x07, 0x02, 0x08, 0x02, 0x39, 0x12,
                                   0x32, 0x0A, 0x02, 0x40, 0x10, 0x00, 0x38, 0x00, 0x20, 0x00,
                                   0x04, 0x00, 0x33, 0x04, 0x02, 0x40, 0x80, 0xFF};
const unsigned char kOutlineDoc[] = {0x00, 0x1E, 0x05, 0x01, 0x07, 0x02, 0x06, 0x04, 0x39, 0x16, 0x38,
                                     0x14, 0x32, 0x0A, 0x02, 0x40, 0x10, 0x00, 0x38, 0x00, 0x20, 0x00,
                                     0x04, 0x00, 0x34, 0x06, 0x04, 0x00, 0x01, 0x02, 0x02, 0x03};
const unsigned char kImageAndTextDoc[] = {0x00, 0x12, 0x44, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                          0x00, 0x00, 0x39, 0x06, 0x45, 0x00, 0x05, 0x46, 0x01, 0x04};

const int R = Orvel::ROOT_TAG;
const int ST = Orvel::START_TAG;
const int ET = Orvel::END_TAG;
const int ED = Orvel::END_DOCUMENT;

// Constant data: a host without a C runtime runs no dynamic initializers.
constexpr Example kExamples[] = {
    {"integer_at_top_level",
     writeInteger,
     kIntegerDoc,
     5,
     0,
     0,
     0,
     0,
     {tagEvent(ST, R), intValue(100, 300), tagEvent(ED, R)},
     3},
    {"integer_at_top_level with writeLong and writeDouble",
     writeIntegerAndWider,
     kIntegerDoc,
     5,
     0,
     0,
     0,
     0,
     {tagEvent(ST, R), intValue(100, 300), tagEvent(ED, R)},
     3},
    {"negative_integer_in_container",
     writeNegativeInContainer,
     kNegativeDoc,
     10,
     0,
     0,
     0,
     0,
     {tagEvent(ST, R), tagEvent(ST, 57), intValue(96, -1), tagEvent(ET, 57), tagEvent(ED, R)},
     5},
    {"float_at_top_level",
     writeFloat,
     kFloatDoc,
     7,
     0,
     0,
     0,
     0,
     {tagEvent(ST, R), floatValue(112, 1.0f), tagEvent(ED, R)},
     3},
    {"byte_array",
     writeByteArray,
     kByteArrayDoc,
     8,
     0,
     0,
     0,
     0,
     {tagEvent(ST, R), bytesValue(200, kAbc, 3), tagEvent(ED, R)},
     3},
    {"track",
     writeTrack,
     kTrackDoc,
     28,
     0,
     0,
     0,
     0,
     {tagEvent(ST, R), tagEvent(ST, 57), strokeValue(84, &kTrackRead), tagEvent(ET, 57), tagEvent(ED, R)},
     5},
    {"outline",
     writeOutline,
     kOutlineDoc,
     32,
     0,
     0,
     0,
     0,
     {tagEvent(ST, R), tagEvent(ST, 57), strokeValue(83, &kOutline), tagEvent(ET, 57), tagEvent(ED, R)},
     5},
    {"image_and_text_share_the_offset_table",
     writeImageAndText,
     kImageAndTextDoc,
     20,
     kImage,
     5,
     kText,
     4,
     {tagEvent(ST, R), tagEvent(ST, 57), tagEvent(ST, 69), bytesValue(77, kImage, 5), tagEvent(ET, 69),
      tagEvent(ST, 70), bytesValue(78, kText, 4), tagEvent(ET, 70), tagEvent(ET, 57), tagEvent(ED, R)},
     10},
};

// ---- checks ----------------------------------------------------------------

bool sameFloats(const float* a, const float* b, int n) {
    // Exact comparison on purpose of the data: the expected arrays already hold the values as
    // stored. With n equal to 0 neither pointer is touched, which lets strokes without pressure
    // pass null.
    for (int i = 0; i < n; ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

bool sameStroke(const PathData* got, const PathData* want) {
    // The counts are compared first, so the comparisons below read no further than both arrays
    // reach. A null stroke counts as a mismatch.
    if (got == 0 || got->nPointValues != want->nPointValues || got->nPressure != want->nPressure ||
        got->nVerbs != want->nVerbs) {
        return false;
    }
    return sameFloats(got->pPoints, want->pPoints, want->nPointValues) &&
           sameFloats(got->pPressure, want->pPressure, want->nPressure) &&
           bare::sameBytes(got->pVerbs, want->pVerbs, static_cast<size_t>(want->nVerbs));
}

// Every getter on the current value, each checked against what the event
// expects: int in EAX, long long in EDX:EAX, float and double in st(0).
bool valueMatches(PullParser* p, const Event& want) {
    // The type has to agree before a getter is tried, since the getters return different things
    // for each kind of value.
    if (p->getValueType() != want.valueType) return false;
    // Comes before the integer case because strokes also carry VALUE_INT. Swapped, a stroke would
    // be compared with the filler 0 in intValue.
    if (want.stroke != 0) return sameStroke(Orvel::readPathData(p), want.stroke);
    if (want.valueType == Orvel::VALUE_INT) {
        long long wide = p->getLong();
        // The low 32 bits of getLong must equal the integer. Its upper half is not compared.
        return p->getInt() == want.intValue && static_cast<int>(wide) == want.intValue;
    }
    if (want.valueType == Orvel::VALUE_FLOAT) {
        return p->getFloat() == want.floatValue && p->getDouble() == static_cast<double>(want.floatValue);
    }
    // A byte run: its length shares its place with the integer, the address
    // of the first byte follows it, and getLong returns both.
    const unsigned char* bytes = p->getBytes();
    // Taken as unsigned so that the comparison with `expected` is a plain 64-bit one, whatever the
    // top bit of the address is.
    unsigned long long wide = static_cast<unsigned long long>(p->getLong());
    // The address is widened to 64 bits before the shift, because shifting a 32-bit size_t by 32
    // is undefined. The length goes into the low half: for the 3 bytes of kAbc the result is the
    // address in the upper word and 3 in the lower one.
    unsigned long long expected = (static_cast<unsigned long long>(reinterpret_cast<size_t>(bytes)) << 32) |
                                  static_cast<unsigned int>(want.bytesLength);
    return p->getBytesLength() == want.bytesLength && p->getInt() == want.bytesLength && wide == expected &&
           bare::sameBytes(bytes, want.bytes, static_cast<size_t>(want.bytesLength));
}

void checkEvents(const Example& x, PullParser* p) {
    // setInput itself moves the parser to START_DOCUMENT. That event is therefore checked without
    // a call to next and is missing from the event lists, whose first entry is the start of the
    // root tag.
    checkAbout(x.name, p->getEventType() == Orvel::START_DOCUMENT, "setInput gives START_DOCUMENT");
    for (int i = 0; i < x.eventCount; ++i) {
        const Event& want = x.events[i];
        int e = p->next();
        // The return value of next and the stored event type must agree with each other as well as
        // with the table.
        checkAbout(x.name, e == want.event && p->getEventType() == want.event, "the event");
        checkAbout(x.name, p->getTag() == want.tag, "the tag of the event");
        if (e == Orvel::VALUE) checkAbout(x.name, valueMatches(p, want), "the value");
        // After one wrong event the parser and the table are out of step, and every later
        // comparison would fail for the same cause. Stopping here keeps the output to the first
        // difference.
        if (e != want.event) return;
    }
}

void checkWritten(const Example& x, Serializer* s) {
    checkAbout(x.name, s->getDataSize() == x.documentLength, "document size");
    // The size is tested again in front of the byte comparison so that a document of another
    // length is not read past its end. The two pools below are handled the same way.
    checkAbout(x.name,
               s->getDataSize() == x.documentLength &&
                   bare::sameBytes(s->getData(), x.document, static_cast<size_t>(x.documentLength)),
               "document bytes");
    checkAbout(x.name, s->getImageDataSize() == x.imageLength, "image pool size");
    checkAbout(x.name,
               s->getImageDataSize() == x.imageLength &&
                   bare::sameBytes(s->getImageData(), x.image, static_cast<size_t>(x.imageLength)),
               "image pool bytes");
    checkAbout(x.name, s->getTextDataSize() * 2 == x.textLength, "text pool size in 16-bit units");
    checkAbout(x.name,
               s->getTextDataSize() * 2 == x.textLength &&
                   bare::sameBytes(s->getTextData(), x.text, static_cast<size_t>(x.textLength)),
               "text pool bytes");
    // None of the examples writes reserved data, so both the null pointer and the zero size are
    // required.
    checkAbout(x.name, s->getReservedData() == 0 && s->getReservedDataSize() == 0, "no reserved data");
}

// Writes the example on a serializer of a new context, then reads it with a
// parser on a new context, copying the input or reading it in place.
void runExample(const Example& x, bool copy) {
    Serializer* s = Orvel::Factory::newSerializer(0);
    check(s != 0, "newSerializer(0) gives an object");
    if (s == 0) return;
    x.write(s);
    checkWritten(x, s);

    PullParser* p = Orvel::Factory::newPullParser(0);
    check(p != 0, "newPullParser(0) gives an object");
    if (p != 0) {
        // The pools and the reserved data are handed over before setInput, so they are in place
        // when the parser starts on the document.
        p->setImageData(s->getImageData(), s->getImageDataSize(), copy);
        p->setTextData(s->getTextData(), s->getTextDataSize(), copy);
        // The serializer made no reserved data, so three unrelated bytes are passed. The expected
        // events are the same for every example, with no trace of them.
        p->setReservedData(kAbc, 3, copy);
        p->setInput(s->getData(), s->getDataSize(), copy);
        checkEvents(x, p);
        // The parser goes first. With `copy` false it reads straight from the serializer's
        // buffers, which have to stay alive until it is gone.
        Orvel::Factory::delPullParser(p);
    }
    Orvel::Factory::delSerializer(s);
}

// Objects sharing a context: one handle, and the tables of one document
// written through a context stay for the next (reset empties them).
void checkSharedContext() {
    Serializer* s = Orvel::Factory::newSerializer(0);
    // The handle is passed along a chain: s makes the context, p takes it from s, and t takes it
    // from p. All three must then report the same non-zero handle.
    PullParser* p = Orvel::Factory::newPullParser(s->getContext());
    Serializer* t = Orvel::Factory::newSerializer(p->getContext());
    check(s->getContext() != 0 && p->getContext() == s->getContext() && t->getContext() == s->getContext(),
          "objects made with a handle share its context");
    writeInteger(t);
    // Read in place, so p depends on the buffer of t. The reset further down drops that input
    // before t is deleted.
    p->setInput(t->getData(), t->getDataSize(), false);
    // The order inside the condition matters: each next moves the parser one event on, and getInt
    // is valid for the VALUE just reached.
    check(p->next() == Orvel::START_TAG && p->next() == Orvel::VALUE && p->getInt() == 300,
          "a parser reads what a serializer on its context wrote");
    p->reset();
    check(p->getEventType() == Orvel::ERROR, "reset leaves a parser without input");
    s->reset();
    // t and p are deleted while s still holds the context. The write after this shows that the
    // context was not torn down with them.
    delete t;
    delete p;
    check(s->getContext() != 0, "the context lives while a holder is left");
    writeFloat(s);
    check(s->getDataSize() == 7 && bare::sameBytes(s->getData(), kFloatDoc, 7), "and it still writes");
    delete s;
}

// The documents of kExamples start with 0x00 and this one with 0x01. Refusal is seen right after
// setInput: the event type is ERROR without any call to next.
void checkBadInput() {
    PullParser* p = Orvel::Factory::newPullParser(0);
    const unsigned char wrongVersion[] = {0x01, 0x00};
    p->setInput(wrongVersion, 2, true);
    check(p->getEventType() == Orvel::ERROR, "a document of another version is refused");
    Orvel::Factory::delPullParser(p);
}

// An operation that runs out of memory inside the library cannot throw into
// this host: the parser reports ERROR until its next input, the serializer
// hands out an empty document until its next one. The sizes asked for
// cannot be had by a 32-bit process (the text pool's overflows its size).
const int kTooLong = 0x7FFFFFFF;

void checkFailures() {
    PullParser* p = Orvel::Factory::newPullParser(0);
    // A good input comes first, so the ERROR seen below can be put down to the failed setTextData.
    // Calling next twice shows that the state lasts and does not move on to the document.
    p->setInput(kIntegerDoc, 5, true);
    // The copy flag must be true. Used in place, the pool would need no memory and nothing would
    // fail; kText has just 4 bytes, so the huge length must never be used for reading.
    p->setTextData(reinterpret_cast<const unsigned short*>(kText), kTooLong, true);
    check(p->getEventType() == Orvel::ERROR && p->next() == Orvel::ERROR && p->next() == Orvel::ERROR,
          "a parser that ran out of memory reports ERROR");
    p->setInput(kIntegerDoc, 5, true);
    check(p->getEventType() == Orvel::START_DOCUMENT && p->next() == Orvel::START_TAG &&
              p->next() == Orvel::VALUE && p->getInt() == 300,
          "and reads again after the next setInput");
    // The same for the document itself: the array has 5 bytes, and the check depends on the
    // allocation failing before the copy begins.
    p->setInput(kIntegerDoc, kTooLong, true);
    check(p->getEventType() == Orvel::ERROR && p->next() == Orvel::ERROR, "a document too long to copy");
    p->reset();
    p->setInput(kIntegerDoc, 5, false);
    check(p->next() == Orvel::START_TAG, "reset clears the failure too");
    delete p;

    Serializer* s = Orvel::Factory::newSerializer(0);
    s->startDocument();
    s->writeInt(100, 300);
    // The failure falls between two ordinary writes. The integer written before it must not
    // survive, and the later writeInt and endDocument must not bring the document back.
    s->writeBytes(200, kAbc, kTooLong);
    s->writeInt(100, 300);
    s->endDocument();
    check(s->getDataSize() == 0 && s->getData() == 0 && s->getImageDataSize() == 0 &&
              s->getImageData() == 0 && s->getTextDataSize() == 0 && s->getTextData() == 0,
          "a serializer that ran out of memory hands out an empty document");
    writeInteger(s);
    check(s->getDataSize() == 5 && bare::sameBytes(s->getData(), kIntegerDoc, 5),
          "and writes again from the next startDocument");
    delete s;
}

// ---- destruction -------------------------------------------------------------

const int kParserDestructorSlot = 16;
// Positions in the virtual function tables, counted by slotOf. They follow the order in which the
// virtual functions are declared, so a function added or moved ahead of a destructor changes these
// numbers. A wrong slot would call some other function with the flags as its argument.
const int kSerializerDestructorSlot = 19;

// Destroys one object through the destructor slot, with flags 1: the callee
// pops the flags, gives back the object's address, and everything that was
// allocated for the object is freed again.
template <typename Interface, typename Make>
void checkDeletingDestructor(Make make, int slot, const char* what) {
    // The three measurements are taken with nothing but the object's own making and destruction
    // between them. The checks come last, so that output from a failed one cannot alter the
    // figures.
    bare::HeapUse before = bare::heapUse();
    Interface* object = make(0);
    bare::HeapUse made = bare::heapUse();
    // Flags with bit 0 set ask the destructor to free the object's memory too. `object` is
    // dangling after this; below its address is compared, never followed.
    bare::ThiscallResult r =
        bare::callThiscall(bare::slotOf(object, slot), object, reinterpret_cast<void*>(1));
    bare::HeapUse after = bare::heapUse();
    checkAbout(what, r.popped == 4, "the deleting destructor pops its 4-byte flags");
    checkAbout(what, r.result == object, "the deleting destructor returns the object's address");
    checkAbout(what, made.blocks > before.blocks, "making the object allocates on a heap this host can see");
    checkAbout(what, after == before, "the deleting destructor frees everything the object allocated");
}

// Plain functions with one signature, so that the template can take either. A handle of 0 asks for
// a new context.
PullParser* makeParser(long h) { return Orvel::Factory::newPullParser(h); }
Serializer* makeSerializer(long h) { return Orvel::Factory::newSerializer(h); }

void checkDestruction() {
    // The first objects allocate what lives as long as the process (output
    // buffers); afterwards every object gives back all it took.
    Orvel::Factory::delPullParser(makeParser(0));
    // Without this first round, blocks that stay allocated until the process ends would be counted
    // as leaked by the heap comparisons that follow.
    Orvel::Factory::delSerializer(makeSerializer(0));
    checkDeletingDestructor<PullParser>(makeParser, kParserDestructorSlot, "parser");
    checkDeletingDestructor<Serializer>(makeSerializer, kSerializerDestructorSlot, "serializer");

    // delete, as the compiler writes it, and the factory's functions.
    bare::HeapUse before = bare::heapUse();
    PullParser* p = makeParser(0);
    // The two share a context here. Deleting p first leaves it to s, and the heap count returns to
    // `before` only if the last holder gives it up. The pair made after this has two separate
    // contexts.
    Serializer* s = makeSerializer(p->getContext());
    delete p;
    delete s;
    check(bare::heapUse() == before, "delete frees a parser and a serializer");
    p = makeParser(0);
    s = makeSerializer(0);
    Orvel::Factory::delPullParser(p);
    Orvel::Factory::delSerializer(s);
    check(bare::heapUse() == before, "the factory frees a parser and a serializer");
    // A null object must be accepted by both functions. The heap figure taken further down still
    // uses `before`, so a block left behind here would show there.
    Orvel::Factory::delPullParser(0);
    Orvel::Factory::delSerializer(0);

    // Flags 0 destroy without freeing: what the parser held is given back,
    // its own block stays.
    p = makeParser(0);
    // The block of p stays allocated until the process exits. No heap comparison may follow this
    // one with the old baseline, and hostMain runs this function last.
    bare::ThiscallResult r =
        bare::callThiscall(bare::slotOf(p, kParserDestructorSlot), p, reinterpret_cast<void*>(0));
    bare::HeapUse kept = bare::heapUse();
    check(r.popped == 4 && kept.blocks == before.blocks + 1,
          "flags 0 destroy the object but keep its memory");
}

// ---- the exported trivial items ------------------------------------------------

void checkTrivialItems() {
    check(fnOrvel() == 42, "fnOrvel() is 42");
    check(nOrvel == 0, "nOrvel is 0");
    // Compares the address the linker resolved through the import library with the one looked up
    // by name at run time. Equal addresses mean the host works on the library's variable and not
    // on a copy.
    check(&nOrvel == bare::exportOf("Orvel.dll", "nOrvel"),
          "nOrvel is the variable of the library's own name");

    // Two places: the compiler's own placement new uses the first, and the constructor called
    // through its export uses the second, so the address it returns differs from that of the first
    // object.
    unsigned int storage[2] = {0, 0};
    COrvel* made = new (storage) COrvel;
    check(static_cast<void*>(made) == storage, "new COrvel");
    COrvel other;
    COrvel& assigned = (*made = other);
    check(&assigned == made, "COrvel assignment returns the object");

    // The constructor and the assignment called through their exports, so
    // that EAX and the stack are checked whatever the compiler makes of the
    // calls above.
    const void* construct = bare::exportOf("Orvel.dll", "??0COrvel@@QAE@XZ");
    const void* assign = bare::exportOf("Orvel.dll", "??4COrvel@@QAEAAV0@ABV0@@Z");
    check(construct != 0 && assign != 0, "Orvel.dll exports the COrvel members under their Microsoft names");
    // The failure is already recorded above. Going on would call through a null address.
    if (construct == 0 || assign == 0) return;
    typedef void*(__thiscall * Constructor)(void*);
    // A constructor without parameters leaves nothing on the stack to pop, so an ordinary thiscall
    // pointer will do. The assignment takes one 4-byte reference and goes through callThiscall,
    // which also measures the stack.
    void* result = reinterpret_cast<Constructor>(const_cast<void*>(construct))(storage + 1);
    check(result == storage + 1, "the COrvel constructor returns the object's address in EAX");
    bare::ThiscallResult r = bare::callThiscall(assign, storage, &other);
    check(r.result == storage && r.popped == 4, "COrvel assignment: EAX is the object, the argument popped");
}

// The C interface of OrvelPage.h: a page of one track in a container written
// and read back, and a damaged document.
void checkPage() {
    // The same bytes as kTrackDoc: the page interface has to produce what the serializer wrote for
    // the track example.
    static const unsigned char kPageDoc[] = {0x00, 0x1A, 0x05, 0x01, 0x07, 0x02, 0x08, 0x02, 0x39, 0x12,
                                             0x32, 0x0A, 0x02, 0x40, 0x10, 0x00, 0x38, 0x00, 0x20, 0x00,
                                             0x04, 0x00, 0x33, 0x04, 0x02, 0x40, 0x80, 0xFF};
    // Offset arrays have one entry more than there are strokes. Stroke i owns the entries from
    // offsets[i] up to, but not including, offsets[i + 1]; {0, 2} gives stroke 0 two points, and
    // {0, 0} gives it no verbs.
    const int64_t pointOffsets[] = {0, 2}, pressureOffsets[] = {0, 2}, verbOffsets[] = {0, 0};
    const unsigned char tags[] = {84};
    // Container 0, with parent -1, is the root. Container 1 has tag 57 and parent 0, and
    // strokeContainer puts the track into it. In the transform arrays -1 means none.
    const int32_t strokeContainer[] = {1}, containerTag[] = {85, 57}, containerParent[] = {-1, 0};
    const int32_t containerTransform[] = {-1, -1}, containerInt[] = {0, 0};
    const unsigned char containerFlags[] = {0, 0};
    const float containerFraction[] = {0, 0};
    OrvelPage in = {};
    in.strokeCount = 1;
    // Points are counted as x, y pairs here, so 2 stands for the four floats of kPoints. PathData
    // counts the floats instead.
    in.pointCount = 2;
    in.pressureCount = 2;
    in.containerCount = 2;
    in.points = kPoints;
    in.pressure = kPressure;
    in.pointOffsets = pointOffsets;
    in.pressureOffsets = pressureOffsets;
    in.verbOffsets = verbOffsets;
    in.tags = tags;
    in.strokeContainer = strokeContainer;
    in.containerTag = containerTag;
    in.containerParent = containerParent;
    in.containerTransform = containerTransform;
    in.containerAttributeFlags = containerFlags;
    in.containerAttributeInt = containerInt;
    in.containerAttributeFraction = containerFraction;

    OrvelPageWriter* writer = orvel_page_writer_new();
    check(writer != 0, "orvel_page_writer_new gives a writer");
    OrvelPageDocument doc;
    check(orvel_page_write(writer, &in, &doc) == ORVEL_PAGE_OK, "orvel_page_write writes the page");
    check(doc.size == sizeof kPageDoc && bare::sameBytes(doc.data, kPageDoc, sizeof kPageDoc) &&
              doc.imageSize == 0,
          "orvel_page_write gives the serializer's bytes");
    // Nothing but the stroke tag changes from the page accepted above, so the refusal must come
    // from the tag.
    const unsigned char badTags[] = {51};
    in.tags = badTags;
    check(orvel_page_write(writer, &in, &doc) == ORVEL_PAGE_BAD_ARGUMENT &&
              orvel_page_writer_message(writer)[0] != 0,
          "orvel_page_write refuses a stroke tag with a message");

    OrvelPageReader* reader = orvel_page_reader_new();
    check(reader != 0, "orvel_page_reader_new gives a reader");
    OrvelPage page;
    check(orvel_page_read(reader, kPageDoc, sizeof kPageDoc, 0, 0, 0, 0, &page) == ORVEL_PAGE_OK,
          "orvel_page_read reads the page");
    check(page.strokeCount == 1 && page.pointCount == 2 && page.pressureCount == 2 && page.verbCount == 0 &&
              page.containerCount == 2 && page.transformCount == 0,
          "the page's counts");
    // The pressure is compared with kPressureRead because it has been through the stored form. The
    // points come back exact.
    check(sameFloats(page.points, kPoints, 4) && sameFloats(page.pressure, kPressureRead, 2) &&
              page.pointOffsets[1] == 2 && page.pressureOffsets[1] == 2 && page.tags[0] == 84 &&
              page.strokeContainer[0] == 1 && page.containerTag[1] == 57 && page.containerParent[1] == 0 &&
              page.strokeTransform[0] == -1 && page.attributeFlags[0] == 0,
          "the page's arrays");
    static const unsigned char kDamaged[] = {0x00, 0x03, 0x39, 0x01, 0x00};
    // The same `page` held one stroke from the read before, so a strokeCount of 0 shows that a
    // failed read clears the result. The reported offset, 4, is that of the last of the five
    // bytes.
    check(orvel_page_read(reader, kDamaged, sizeof kDamaged, 0, 0, 0, 0, &page) == ORVEL_PAGE_DAMAGED &&
              orvel_page_reader_offset(reader) == 4 && orvel_page_reader_offset_in_images(reader) == 0 &&
              orvel_page_reader_message(reader)[0] == 'T' && page.strokeCount == 0,
          "orvel_page_read reports a damaged document, its line and its offset");
    orvel_page_reader_free(reader);
    orvel_page_writer_free(writer);
}

// ---- the line sink (OrvelLines.h) -------------------------------------------

struct KeptLines {
    char text[512];
    size_t length;
    // Counts each call, including those whose text no longer fits.
    int calls;
};

// A sink of this host: the DLL calls it with the C calling convention.
void keepLine(void* user, const char* text, size_t length) {
    // `user` is the pointer given to orvel_set_line_sink along with this function.
    KeptLines* kept = static_cast<KeptLines*>(user);
    ++kept->calls;
    // One byte is kept back for the terminator: at most 511 characters are stored, and
    // text[length] is 0 after each call. Text beyond that is dropped. The loop goes by `length`
    // and does not look for a terminator in the input.
    for (size_t i = 0; i < length && kept->length + 1 < sizeof kept->text; ++i)
        kept->text[kept->length++] = text[i];
    kept->text[kept->length] = 0;
}

void checkLineSink() {
    static const char kRead[] =
        "\n####malloc PullParser\n\nhandContext reset\n\n####$$$$ new HandPullParser\n\n"
        "handContext reset\nstart parse...\nparse data successful\n\n####delete PullParser\n\n";
    static const unsigned char kDocument[] = {0x00, 0x03, 0x64, 0xAC, 0x02};
    // A local object that the library holds a pointer to while the sink is set. The sink has to be
    // replaced before this function returns.
    KeptLines kept = {{0}, 0, 0};
    check(orvel_set_line_sink(keepLine, &kept) == ORVEL_LINES_OK,
          "orvel_set_line_sink takes the host's sink");
    PullParser* p = Orvel::Factory::newPullParser(0);
    if (p != 0) {
        p->setInput(kDocument, sizeof kDocument, false);
        // The whole document is read, since the lines expected are those of a completed read.
        // ERROR ends the loop too; otherwise a failed parser, which keeps reporting ERROR, would
        // hold it forever.
        int e = p->next();
        while (e != Orvel::END_DOCUMENT && e != Orvel::ERROR) e = p->next();
    }
    Orvel::Factory::delPullParser(p);
    // The stored length leaves out the terminator, hence the minus 1, while the byte comparison
    // includes it. The lines must arrive in this order and in seven calls, from creation to
    // deletion.
    check(
        kept.calls == 7 && kept.length == sizeof kRead - 1 && bare::sameBytes(kept.text, kRead, sizeof kRead),
        "a successful read's lines reach the host's sink, one call each");
    check(orvel_set_line_sink(0, 0) == ORVEL_LINES_OK, "a null sink");
    // Makes the factory run once more with the sink removed. `kept` must still show the seven
    // calls from before.
    Orvel::Factory::delPullParser(0);
    check(kept.calls == 7, "a null sink drops the lines");
    // Also ends the use of `kept`, and the checks that run after this one send their lines to
    // standard output.
    check(orvel_set_line_sink(orvel_line_sink_stdout, 0) == ORVEL_LINES_OK, "the standard-output sink again");
}

// The channels and the fit of OrvelPage.h: a track with time and tilt
// written and read back (the structs of Microsoft's layout, doubles at 8),
// and the track from real coordinates.
void checkPageChannels() {
    const float points[] = {1, 2, 3.5f, 0.25f};
    const float pressure[] = {0.5f, 0.75f};
    const int64_t pointOffsets[] = {0, 2}, pressureOffsets[] = {0, 2}, verbOffsets[] = {0, 0};
    const unsigned char tags[] = {84};
    const int32_t strokeContainer[] = {0}, containerTag[] = {85}, containerParent[] = {-1};
    const int32_t containerTransform[] = {-1}, containerInt[] = {0};
    const unsigned char containerFlags[] = {0};
    const float containerFraction[] = {0};
    OrvelPage in = {};
    in.strokeCount = 1;
    in.pointCount = 2;
    in.pressureCount = 2;
    in.containerCount = 1;
    in.points = points;
    in.pressure = pressure;
    in.pointOffsets = pointOffsets;
    in.pressureOffsets = pressureOffsets;
    in.verbOffsets = verbOffsets;
    in.tags = tags;
    in.strokeContainer = strokeContainer;
    in.containerTag = containerTag;
    in.containerParent = containerParent;
    in.containerTransform = containerTransform;
    in.containerAttributeFlags = containerFlags;
    in.containerAttributeInt = containerInt;
    in.containerAttributeFraction = containerFraction;

    // Two samples, one for each point of the track, with the scale 0.001 and the unit s given
    // below: the raw value 8 stands for 0.008 s. The raw integers are what must come back.
    const int32_t time[] = {0, 8};
    const float tilt[] = {30.0f, -12.5f};
    const int64_t offsets[] = {0, 2}, origins[] = {1700000000000LL};
    // The origins hold one entry for the single stroke, a value too large for 32 bits. The tilt
    // channel passes null for them and is expected to read back an origin of 0.
    OrvelPageChannel given[2] = {{"T", "s", ORVEL_CHANNEL_INT32, 0, 0.001, time, offsets, origins},
                                 {"OTx", "deg", ORVEL_CHANNEL_FLOAT32, 0, 1.0, tilt, offsets, 0}};
    // The first field tells the library the size of the structure the caller was built with. It
    // has to be filled in before the call, also for structures that receive results, such as `got`
    // and the fits below.
    OrvelPageChannels list = {sizeof(OrvelPageChannels), 2, given};
    OrvelPageWriter* writer = orvel_page_writer_new();
    OrvelPageReader* reader = orvel_page_reader_new();
    OrvelPageDocument doc;
    OrvelPage page;
    check(orvel_page_write_channels(writer, &in, &list, &doc) == ORVEL_PAGE_OK,
          "orvel_page_write_channels writes a track with time and tilt");
    // The channels are stored in the document, yet the reader must still report the root as the
    // one container and the track as belonging to it.
    check(orvel_page_read(reader, doc.data, doc.size, 0, 0, 0, 0, &page) == ORVEL_PAGE_OK &&
              page.strokeCount == 1 && page.containerCount == 1 && page.strokeContainer[0] == 0,
          "the channel group reads as no container");
    OrvelPageChannels got = {sizeof(OrvelPageChannels), 0, 0};
    check(orvel_page_reader_channels(reader, &got) == ORVEL_PAGE_OK && got.channelCount == 2,
          "orvel_page_reader_channels gives both channels");
    // Keeps the second channel from being indexed when fewer came back. The count itself was
    // checked above.
    if (got.channelCount == 2) {
        const OrvelPageChannel& t = got.channels[0];
        const OrvelPageChannel& x = got.channels[1];
        // The lengths include the terminating zero, so a longer name that merely starts with T
        // would not pass. The scale is compared exactly, as a double that went through unchanged.
        check(bare::sameBytes(t.name, "T", 2) && bare::sameBytes(t.units, "s", 2) &&
                  t.kind == ORVEL_CHANNEL_INT32 && t.scale == 0.001 && t.offsets[1] == 2 &&
                  static_cast<const int32_t*>(t.values)[1] == 8 && t.origins[0] == 1700000000000LL,
              "the time channel reads back");
        check(bare::sameBytes(x.name, "OTx", 4) && x.kind == ORVEL_CHANNEL_FLOAT32 &&
                  static_cast<const float*>(x.values)[1] == -12.5f && x.origins[0] == 0,
              "the tilt channel reads back");
    }

    // Two points as x, y pairs: (1000.25, 20000) and (17.5, -300).
    const double real[] = {1000.25, 20000.0, 17.5, -300.0};
    OrvelPageFit alone = {sizeof(OrvelPageFit), 0, 0, 0, 0, 0, 0}, fit = alone;
    // The step of the stored grid is a sixteenth of the scale. Multiplying by 16 is exact in
    // binary floating point, so equality can be asked for.
    check(orvel_page_fit(real, 2, 0.0, &alone) == ORVEL_PAGE_OK && alone.step * 16 == alone.scale,
          "orvel_page_fit fits the points");
    // Fitting while writing must arrive at the same map as orvel_page_fit on its own, which is why
    // the exponent and both offsets are compared with `alone`.
    check(orvel_page_write_fitted(writer, &in, real, &list, &fit, &doc) == ORVEL_PAGE_OK &&
              fit.exponent == alone.exponent && fit.tx == alone.tx && fit.ty == alone.ty,
          "orvel_page_write_fitted reports the fit");
    check(orvel_page_read(reader, doc.data, doc.size, 0, 0, 0, 0, &page) == ORVEL_PAGE_OK &&
              page.strokeCount == 1 && page.strokeTransform[0] == 0,
          "the fitted page reads back with the map as the body's transform");
    bool within = true;
    for (int k = 0; k < 4 && page.strokeCount == 1; ++k) {
        // Takes a stored coordinate back to the real one by scale and shift. Even k is an x and
        // uses entries 0 and 2 of the matrix, odd k is a y and uses 4 and 5. For k = 1 this is
        // matrix[4] * points[1] + matrix[5], compared with 20000.
        double back = page.transformMatrix[k % 2 == 0 ? 0 : 4] * page.points[k] +
                      page.transformMatrix[k % 2 == 0 ? 2 : 5];
        double off = back - real[k];
        // Rounding to the nearest grid line moves a value by half a step at most, so that is the
        // limit in either direction.
        if (off > fit.step / 2 || -off > fit.step / 2) within = false;
    }
    check(within, "the fitted points come back within half a step");
    // Saved because the next call fills the same `doc` again.
    int64_t fittedSize = doc.size;
    check(orvel_page_write_mapped(writer, &in, real, &list, &fit, &doc) == ORVEL_PAGE_OK &&
              doc.size == fittedSize,
          "orvel_page_write_mapped with the map of the fit writes the same page");
    orvel_page_reader_free(reader);
    orvel_page_writer_free(writer);
}

// The geometry interface: every function once, on a page of one track.
void checkGeometry() {
    // An L-shaped track: from (0, 0) to (10, 0) and up to (10, 10), 20 units long with its corner
    // at (10, 0). The numbers in the checks below follow from this shape.
    const float points[] = {0, 0, 10, 0, 10, 10};
    const float pressure[] = {0.5f, 0.5f, 0.5f};
    const int64_t offsets[] = {0, 3}, none[] = {0, 0};
    const unsigned char tags[] = {84};
    const int32_t strokeContainer[] = {0}, containerTag[] = {85}, containerParent[] = {-1}, minusOne[] = {-1};
    OrvelPage in = {};
    in.strokeCount = 1;
    in.pointCount = 3;
    in.pressureCount = 3;
    in.containerCount = 1;
    in.points = points;
    in.pressure = pressure;
    in.pointOffsets = offsets;
    in.pressureOffsets = offsets;
    in.verbOffsets = none;
    in.tags = tags;
    in.strokeContainer = strokeContainer;
    in.containerTag = containerTag;
    in.containerParent = containerParent;
    in.containerTransform = minusOne;
    OrvelGeometry* g = orvel_geometry_new();
    check(g != 0, "orvel_geometry_new gives a handle");
    const OrvelGeometryBox* boxes = 0;
    OrvelGeometryBox all;
    check(orvel_geometry_bounds(g, &in, 0, &boxes, &all) == ORVEL_PAGE_OK && all.maxX == 10 && all.maxY == 10,
          "orvel_geometry_bounds gives the page's box");
    OrvelGeometryPage out;
    // At a spacing of 5, a length of 20 gives 4 intervals and so 5 points, both ends included.
    check(orvel_geometry_resample(g, &in, 0, 5, &out) == ORVEL_PAGE_OK && out.page.pointCount == 5,
          "orvel_geometry_resample at 5 gives 5 points");
    check(orvel_geometry_resample_count(g, &in, 0, 7, &out) == ORVEL_PAGE_OK && out.page.pointCount == 7,
          "orvel_geometry_resample_count gives 7 points");
    // The corner lies about 7.07 from the straight line between the two ends, far more than the
    // tolerance of 1, so no point may be removed.
    check(orvel_geometry_simplify(g, &in, 0, 1, &out) == ORVEL_PAGE_OK && out.page.pointCount == 3,
          "orvel_geometry_simplify keeps the corner");
    check(orvel_geometry_smooth(g, &in, 0, 0, 1, &out) == ORVEL_PAGE_OK &&
              sameFloats(out.page.points, points, 6),
          "orvel_geometry_smooth by 0 leaves the points");
    // The dab is centred halfway up the second leg. Track remains on both sides of it, which makes
    // two strokes out of one.
    const double dab[] = {10, 5};
    check(
        orvel_geometry_erase(g, &in, 0, dab, 1, 1, 0, 0, &out) == ORVEL_PAGE_OK && out.page.strokeCount == 2,
        "orvel_geometry_erase cuts the track in two");
    const int64_t* found = 0;
    int64_t count = 0;
    // The point (5, 1) lies one unit from the first leg. The rectangle tested next starts at 20,
    // beyond the track's largest coordinate of 10, and sets the same `count` to 0.
    check(orvel_geometry_hit_point(g, &in, 5, 1, 1, 0, 0, &found, &count) == ORVEL_PAGE_OK && count == 1,
          "orvel_geometry_hit_point finds the track");
    check(
        orvel_geometry_hit_rect(g, &in, 20, 20, 30, 30, 0, 0, &found, &count) == ORVEL_PAGE_OK && count == 0,
        "orvel_geometry_hit_rect misses it");
    // A triangle whose long side runs along y = x. The corner of the track is inside it, while
    // both ends, (0, 0) and (10, 10), lie exactly on that side, so points on the edge have to
    // count as inside for the track to be wholly enclosed.
    const double lasso[] = {-1, -1, 30, -1, 30, 30};
    check(orvel_geometry_hit_lasso(g, &in, lasso, 3, ORVEL_GEOMETRY_LASSO_WHOLLY, 0, 0, &found, &count) ==
                  ORVEL_PAGE_OK &&
              count == 1,
          "orvel_geometry_hit_lasso finds it inside");
    const double xy[] = {0, 0, 10, 0}, widths[] = {2, 2};
    const OrvelGeometryOutlineNode* nodes = 0;
    check(orvel_geometry_outline(g, xy, widths, 2, &nodes, &count) == ORVEL_PAGE_OK && count == 5,
          "orvel_geometry_outline gives a closed path");
    // A refused argument must also leave a text behind: the first character of the message is not
    // the terminator.
    check(orvel_geometry_simplify(g, &in, 0, -1, &out) == ORVEL_PAGE_BAD_ARGUMENT &&
              orvel_geometry_message(g)[0] != 0,
          "orvel_geometry_simplify refuses a negative tolerance with a message");
    // The handle is the one thing freed here. The boxes, hits, nodes and pages obtained through it
    // are not released separately, and none of them is used after this.
    orvel_geometry_free(g);
}

}  // namespace

extern "C" void hostMain() {
    checkLineSink();
    checkGeometry();
    checkPage();
    checkPageChannels();
    checkTrivialItems();
    for (const Example& x : kExamples) {
        // Every example runs twice, first with the parser copying its input and then reading the
        // serializer's buffers in place. Both runs must give the same events.
        runExample(x, true);
        runExample(x, false);
    }
    checkSharedContext();
    checkBadInput();
    checkFailures();
    // Has to stay behind the other checks: it leaves one parser's block allocated.
    checkDestruction();

    bare::print("\nmsvc host: ");
    bare::printNumber(bare::checksMade());
    bare::print(" checks, ");
    bare::printNumber(bare::checksFailed());
    bare::print(" failed\n");
    // Does not return. There is no C runtime to end the process after this function, so the exit
    // status is passed on explicitly: 0 when no check failed, otherwise 1.
    bare::exitProcess(bare::checksFailed() == 0 ? 0 : 1);
}
