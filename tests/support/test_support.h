// Helpers shared by the tests: byte fixtures written as hex, captured output
// lines, and event walks through a parser.
#ifndef ORVEL_TESTS_SUPPORT_TEST_SUPPORT_H
#define ORVEL_TESTS_SUPPORT_TEST_SUPPORT_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Orvel.h"

namespace orvel_test {

using Bytes = std::vector<uint8_t>;

// "00 03 64 AC 02" -> bytes (spaces optional).
Bytes hex(const std::string& text);
// Bytes -> "00 03 64 AC 02".
std::string toHex(const uint8_t* data, size_t size);
inline std::string toHex(const Bytes& b) { return toHex(b.data(), b.size()); }
// The varint encoding of v (1 to 5 bytes).
Bytes varint(uint32_t v);

// Runs fn and returns what it printed to standard output.
std::string captureOutput(const std::function<void()>& fn);

// A parser or serializer on the context of `handle` (a new one for 0), made
// and deleted with the library's lines captured.
PullParser* quietParser(long handle = 0);
Serializer* quietSerializer(long handle = 0);
void deleteQuietly(PullParser* p);
void deleteQuietly(Serializer* s);

// One parser event with what the getters report for it.
struct Event {
    int event;
    int tag;
    int valueType;
    int intValue;
    float floatValue;
    std::vector<uint8_t> bytes;  // copy of the byte run for VALUE_BYTES values
    bool operator==(const Event& o) const {
        return event == o.event && tag == o.tag && valueType == o.valueType && intValue == o.intValue;
    }
};
std::string describe(const Event& e);
std::string describe(const std::vector<Event>& events);

// Calls next() until END_DOCUMENT or ERROR (or maxEvents) and records every
// event, starting with the one next() gives first.
std::vector<Event> walk(PullParser* parser, int maxEvents = 100000);
// Compact form of a walk: "3:85 3:57 5:96=1 4:57 2:85" (event:tag, =int for
// integer values, =f<float> for floats, =b<len> for byte runs).
std::string trace(PullParser* parser, int maxEvents = 100000);

// The document a serializer holds after endDocument.
Bytes documentOf(Serializer* s);
Bytes imagePoolOf(Serializer* s);
std::vector<uint16_t> textPoolOf(Serializer* s);

// Parses doc (copied) on a fresh parser and returns its trace.
std::string traceOf(const Bytes& doc, const Bytes& imagePool = {},
                    const std::vector<uint16_t>& textPool = {});

}  // namespace orvel_test

#endif
