// Orvel: reader and writer of the compact binary ink document format.
//
// The exported interface. Hosts depend on the order of the virtual operations
// of PullParser and Serializer: it is the calling contract of the library and
// never changes. This header compiles as C++11.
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

// Parser events (also the states of the internal nodes).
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

// Tags of the two stroke kinds.
const int TAG_TRACK = 84;
const int TAG_OUTLINE = 83;

}  // namespace Orvel

#if defined(ORVEL_RESTORE_ERROR_MACRO)
#pragma pop_macro("ERROR")
#undef ORVEL_RESTORE_ERROR_MACRO
#endif

// A stroke exchanged with the host by address: points as x0, y0, x1, y1, ...
// and either pressure floats (track, tag 84) or verb bytes (outline, tag 83).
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

    virtual void reset() = 0;
    virtual void setInput(const unsigned char* data, int length, bool copy) = 0;
    virtual void setImageData(const unsigned char* data, int length, bool copy) = 0;
    virtual void setReservedData(const void* data, int length, bool copy) = 0;
    virtual void setTextData(const unsigned short* data, int length, bool copy) = 0;
    virtual int getEventType() = 0;
    virtual int next() = 0;
    virtual int getTag() = 0;
    virtual int getValueType() = 0;
    virtual int getInt() = 0;
    virtual long long getLong() = 0;
    virtual float getFloat() = 0;
    virtual double getDouble() = 0;
    virtual int getBytesLength() = 0;
    virtual const unsigned char* getBytes() = 0;
    virtual long getContext() = 0;
    virtual ~PullParser();
};

class ORVEL_API Serializer {
public:
    Serializer() {}
    Serializer(const Serializer&) {}
    Serializer& operator=(const Serializer&) { return *this; }

    virtual void reset() = 0;
    virtual void startDocument() = 0;
    virtual void endDocument() = 0;
    virtual void startTag(int tag) = 0;
    virtual void endTag(int tag) = 0;
    virtual void writeBytes(int tag, const void* data, int length) = 0;
    virtual void writeDouble(int tag, double value) = 0;
    virtual void writeFloat(int tag, float value) = 0;
    virtual void writeLong(int tag, long long value) = 0;
    virtual void writeInt(int tag, int value) = 0;
    virtual const unsigned char* getData() = 0;
    virtual const unsigned char* getImageData() = 0;
    virtual const void* getReservedData() = 0;
    virtual const unsigned short* getTextData() = 0;
    virtual int getDataSize() = 0;
    virtual int getImageDataSize() = 0;
    virtual int getReservedDataSize() = 0;
    virtual int getTextDataSize() = 0;
    virtual long getContext() = 0;
    virtual ~Serializer();
};

namespace Orvel {

// Makes and destroys parsers and serializers. A handle of 0 creates a new
// document context; a handle from getContext() of a live object shares it.
class ORVEL_API Factory {
public:
    static PullParser* newPullParser(long handle);
    static void delPullParser(PullParser* parser);
    static Serializer* newSerializer(long handle);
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

// Exported items of fixed, trivial behaviour.
class ORVEL_API COrvel {
public:
    COrvel();
    COrvel& operator=(const COrvel&);
};

ORVEL_API int fnOrvel();
extern ORVEL_API int nOrvel;

#endif  // ORVEL_H
