// Orvel: reader and writer of the compact binary ink document format.
//
// The exported interface. Hosts depend on the order of the virtual operations
// of PullParser and Serializer: it is the calling contract of the library and
// never changes. This header compiles as C++11.
//
// Objects and ownership. Orvel::Factory makes every parser and serializer and
// destroys them again. Each holds one reference on a document context: the
// state one document is read or written through (global tables, counters,
// the document buffer, the two side pools and the decoded strokes). A handle
// (getContext) names a context; objects made with the same handle share it,
// and it is destroyed with the last object that holds it. Serializers on one
// context share its record nodes: the latest open of a node takes it over,
// and another serializer's unfinished record in it is dropped, with a line.
//
// Pointers. Memory the host lends (copy == false) is read in place and never
// written or freed; it must stay valid and unchanged until the same setter
// replaces it or the context dies. With copy == true the library copies what
// it is given before the call returns. Every pointer the library hands
// out points into the context or into what the host lent; it stays valid as
// long as the operation's comment says, and never beyond the context's life.
//
// Failure. Nothing throws except running out of memory (std::bad_alloc, or a
// length error of a byte array; hosts built with Microsoft's compiler get a
// null object, ERROR or an empty document instead, see README). A malformed document shows as the ERROR
// event; a refused write as a record that is not written. Most failures also
// print one fixed line naming the fault.
//
// Lines. The library prints fixed lines to standard output as it works, and
// a successful read prints exactly these (parser of its own context):
//   newPullParser(0)   "\n####malloc PullParser\n\n", "handContext reset\n",
//                      "\n####$$$$ new HandPullParser\n\n"
//                      (with a shared context's handle: the first line only)
//   setInput           "handContext reset\n", "start parse...\n"
//   next, at the end   "parse data successful\n"
//   delPullParser      "\n####delete PullParser\n\n"
// newSerializer(0) prints "handContext reset\n", endDocument the section sizes
// "global : 0x%x, local : 0x%x" (no line break), an outline "verbs count=%d\n".
// orvel_set_line_sink of OrvelLines.h sends them to a function of the host's,
// or nowhere, for the whole process.
#ifndef ORVEL_H
#define ORVEL_H

#if defined(_WIN32)
#if defined(ORVEL_BUILDING)
#define ORVEL_API __declspec(dllexport)
#elif defined(ORVEL_STATIC)
#define ORVEL_API
#else
#define ORVEL_API __declspec(dllimport)
#endif
#else
#define ORVEL_API __attribute__((visibility("default")))
#endif

#include <stddef.h>

// <windows.h> defines ERROR as a macro; keep it out of the way of the event name.
#if defined(_WIN32) && defined(ERROR)
#pragma push_macro("ERROR")
#undef ERROR
#define ORVEL_RESTORE_ERROR_MACRO
#endif

namespace Orvel {

// Parser events (also the states of the internal nodes). The numbers are part
// of the calling contract.
const int NONE = 0;
const int START_DOCUMENT = 1;
const int END_DOCUMENT = 2;
const int START_TAG = 3;
const int END_TAG = 4;
const int VALUE = 5;
const int ERROR = 6;

// Value types reported by PullParser::getValueType.
const int VALUE_INT = 1;
const int VALUE_FLOAT = 3;
const int VALUE_BYTES = 5;
const int VALUE_NONE = 6;

// Tag reported for the document root and whenever there is no current node.
const int ROOT_TAG = 85;

// Tags of the two stroke kinds: their VALUE event carries a PathData address
// (readPathData), and writePathData writes one.
const int TAG_TRACK = 84;
const int TAG_OUTLINE = 83;

}  // namespace Orvel

#if defined(ORVEL_RESTORE_ERROR_MACRO)
#pragma pop_macro("ERROR")
#undef ORVEL_RESTORE_ERROR_MACRO
#endif

// A stroke exchanged with the host by address: points as x0, y0, x1, y1, ...
// and either pressure floats (track, tag 84) or verb bytes (outline, tag 83).
// Counts are numbers of values (nPointValues: floats, two per point). The
// fields, their order and their names are part of the calling contract.
// Read: the record and its arrays belong to the context and stay valid until
// it takes other input (setInput, reset). Write: the host's record is read
// during the write call only.
struct PathData {
    const float* pPoints;
    int nPointValues;
    const float* pPressure;
    int nPressure;
    const unsigned char* pVerbs;
    int nVerbs;
    int reserved;
};

class ORVEL_API PullParser {
public:
    PullParser() {}
    PullParser(const PullParser&) {}
    PullParser& operator=(const PullParser&) { return *this; }

    // Ends the walk and resets the shared context: its tables, counters,
    // document and decoded strokes are let go (the pools stay). The event is
    // ERROR until the next setInput.
    virtual void reset() = 0;
    // Resets, then takes `length` bytes as the document (copied or lent, see
    // above) and checks its header. Event START_DOCUMENT, or ERROR for a bad
    // header, a negative length or null data with a length (nothing is taken
    // then).
    virtual void setInput(const unsigned char* data, int length, bool copy) = 0;
    // The image pool the document's image sources and proxies point into
    // (copied or lent). A negative length, or null data with a length, is ignored.
    virtual void setImageData(const unsigned char* data, int length, bool copy) = 0;
    // Takes nothing: kept for the calling contract.
    virtual void setReservedData(const void* data, int length, bool copy) = 0;
    // The text pool, `length` 16-bit units (copied or lent); ignored like
    // setImageData's.
    virtual void setTextData(const unsigned short* data, int length, bool copy) = 0;
    // The current event (Orvel::START_DOCUMENT ... Orvel::ERROR).
    virtual int getEventType() = 0;
    // Moves to the next event and returns it: START_TAG / END_TAG around a
    // container (the first is the root, ROOT_TAG), VALUE for a record with a
    // value, END_DOCUMENT at the end. ERROR: the document is damaged here; stop,
    // or start again with setInput (further calls are safe, their events
    // meaningless).
    virtual int next() = 0;
    // The tag of the current event; ROOT_TAG when there is no current record.
    virtual int getTag() = 0;
    // VALUE_INT, VALUE_FLOAT or VALUE_BYTES for a value; VALUE_NONE without one.
    virtual int getValueType() = 0;
    // The current value as an integer, 0 without one; for a byte value its length.
    virtual int getInt() = 0;
    // The same as 64 bits; for a stroke (tags 83, 84) on 64-bit builds the
    // PathData address (use readPathData).
    virtual long long getLong() = 0;
    // The current float value, 0 without one; getDouble widens it.
    virtual float getFloat() = 0;
    virtual double getDouble() = 0;
    // The current byte value: its length and its bytes (null without one).
    // The pointer goes into the document, a pool or the context's decoded
    // values; it is valid at least until the next call of next(), reset() or
    // setInput(). It is not terminated and must not be freed.
    virtual int getBytesLength() = 0;
    virtual const unsigned char* getBytes() = 0;
    // The handle of this parser's context, for Factory::newPullParser or
    // newSerializer to share it; valid while an object holds the context.
    virtual long getContext() = 0;
    // Use Factory::delPullParser.
    virtual ~PullParser();
};

class ORVEL_API Serializer {
public:
    Serializer() {}
    Serializer(const Serializer&) {}
    Serializer& operator=(const Serializer&) { return *this; }

    // Resets the shared context (tables, counters, document; the pools stay).
    virtual void reset() = 0;
    // Begins a new document; tags still open from an earlier one are dropped.
    // The global tables are kept, so that documents written one after another
    // through one context can share entries.
    virtual void startDocument() = 0;
    // Completes the document: the global section (tables and counters), the
    // local section and the header go into the context's document buffer, and
    // the image and text pools are filled. Calling it again without
    // startDocument gives the same document again.
    virtual void endDocument() = 0;
    // Opens a record of the tag inside the open one (a container, or a stroke
    // or source record written by the next write); endTag closes it. A tag
    // without a record kind opens nothing, and ROOT_TAG is never opened.
    virtual void startTag(int tag) = 0;
    virtual void endTag(int tag) = 0;
    // Writes one record of the tag with the value inside the open record: an
    // integer, float or byte-array record, a rectangle (four floats), a
    // transform (nine floats), an image or text source (its bytes go to the
    // pool), and so on, as the tag's kind takes it; nothing when the tag has no
    // record kind, is ROOT_TAG, or the value does not fit it. The data is read during the
    // call only. writeDouble writes nothing (no record kind holds a double);
    // writeLong writes a stroke's PathData address on 64-bit builds (use
    // writePathData).
    virtual void writeBytes(int tag, const void* data, int length) = 0;
    virtual void writeDouble(int tag, double value) = 0;
    virtual void writeFloat(int tag, float value) = 0;
    virtual void writeLong(int tag, long long value) = 0;
    virtual void writeInt(int tag, int value) = 0;
    // The document, image pool and text pool of the last endDocument, with
    // their sizes (the text pool in 16-bit units). The buffers belong to the
    // context: valid until the next endDocument or reset, or until a parser
    // sharing the context takes input, even when this serializer is deleted
    // meanwhile. A parser on the context given the document without a copy
    // reads it unchanged to the end of its walk.
    virtual const unsigned char* getData() = 0;
    virtual const unsigned char* getImageData() = 0;
    // Always null and 0: kept for the calling contract.
    virtual const void* getReservedData() = 0;
    virtual const unsigned short* getTextData() = 0;
    virtual int getDataSize() = 0;
    virtual int getImageDataSize() = 0;
    virtual int getReservedDataSize() = 0;
    virtual int getTextDataSize() = 0;
    // The handle of this serializer's context (see PullParser::getContext).
    virtual long getContext() = 0;
    // Use Factory::delSerializer.
    virtual ~Serializer();
};

namespace Orvel {

// Makes and destroys parsers and serializers. A handle of 0 creates a new
// document context; a handle from getContext() of a live object shares it
// (any other value is undefined behaviour).
class ORVEL_API Factory {
public:
    // A new parser on the handle's context; the caller owns it until delPullParser.
    static PullParser* newPullParser(long handle);
    // Destroys the parser; its context dies with its last holder. Null is ignored.
    static void delPullParser(PullParser* parser);
    // A new serializer on the handle's context; owned until delSerializer.
    static Serializer* newSerializer(long handle);
    // Destroys the serializer, like delPullParser.
    static void delSerializer(Serializer* serializer);
    Factory& operator=(const Factory&) { return *this; }

private:
    Factory() {}
    ~Factory() {}
};

// Writes a stroke record: on 32-bit builds the address travels in the 32-bit
// integer, on 64-bit builds in the 64-bit one.
inline void writePathData(Serializer* serializer, int tag, const PathData* stroke) {
    if (sizeof(void*) <= sizeof(int)) {
        serializer->writeInt(tag, static_cast<int>(reinterpret_cast<size_t>(stroke)));
    } else {
        serializer->writeLong(tag, static_cast<long long>(reinterpret_cast<size_t>(stroke)));
    }
}

// The stroke record of the current event, or null when it is not a stroke.
// (Bare points, tag 50 or 67 without pressure or verbs, come as bytes of
// floats: Orvel::readBarePoints of OrvelChannels.h reads them.)
inline const PathData* readPathData(PullParser* parser) {
    int tag = parser->getTag();
    if ((tag != TAG_TRACK && tag != TAG_OUTLINE) || parser->getEventType() != VALUE ||
        parser->getValueType() != VALUE_INT) {
        return 0;
    }
    if (sizeof(void*) <= sizeof(int)) {
        return reinterpret_cast<const PathData*>(
            static_cast<size_t>(static_cast<unsigned int>(parser->getInt())));
    }
    return reinterpret_cast<const PathData*>(static_cast<size_t>(parser->getLong()));
}

}  // namespace Orvel

// Exported items of fixed, trivial behaviour, kept for the calling contract:
// COrvel does nothing, fnOrvel returns 42, nOrvel is 0.
class ORVEL_API COrvel {
public:
    COrvel();
    COrvel& operator=(const COrvel&);
};

ORVEL_API int fnOrvel();
extern ORVEL_API int nOrvel;

#endif  // ORVEL_H
