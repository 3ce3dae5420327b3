// Runs of integer, float and byte-array records read straight from their
// container's payload: byte fixtures of every varint length, values at the
// very end of a payload, varints and floats cut off by it, malformed byte
// arrays, values next to containers, strokes and proxies, each pinned to the
// events, getters and printed lines that the record-by-record read gave.
#include <gtest/gtest.h>

#include <string>

#include "support/read_trace.h"
#include "support/test_support.h"

namespace {

using orvel_test::Bytes;
using orvel_test::hex;
using orvel_test::readTrace;
using orvel_test::varint;

// Takes the left side by value and appends to that copy, so a chain of + keeps reusing one
// temporary, and x + x works because the right side is not the vector being grown.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Computes the size from the payload, so nested cases need no counting by hand:
// container(container(hex("60 01"))) gives 39 04 39 02 60 01. The braces in Bytes{tag} matter,
// since parentheses would make a vector of that many zero bytes.
Bytes framed(uint8_t tag, const Bytes& payload) {
    return Bytes{tag} + varint(static_cast<uint32_t>(payload.size())) + payload;
}

Bytes container(const Bytes& payload) { return framed(0x39, payload); }

// A proxy record for `length` bytes at the start of the image pool.
Bytes proxyToPool(size_t length) { return hex("7F 00") + varint(static_cast<uint32_t>(length)); }

// The expected text has one line for each event, then what was printed, marked with a bar, then a
// line on the pools. An integer event shows its value twice, as i and as l. A read that ends in an
// ERROR has no success line.
struct ValueCase {
    const char* name;
    Bytes body;
    // Filled only in the proxy case; the others read from the body alone.
    Bytes image;
    const char* expected;
};

// The bounds are what a fast read can get wrong. In the inner-container case 39 02 61 80 the
// varint lacks a byte, and although 60 follows in the outer payload, it must not be borrowed: the
// result is 6:97. A value cut off reports its own tag, while a child tag without a node reports
// the container's.
TEST(ValueCursor, ReadsAsTheRecordByRecordReadDid) {
    // Two records, tags 50 and 51, read as the single event 84. In sixteenths 08 00 and 18 00 are
    // 0.5 and 1.5, E0 FF and C0 FF are 4094 and 4092; stored as two groups, they come out in
    // alternation. FF and D7 are 255/256 and 215/256.
    const Bytes stroke = hex("32 0A 02 40 08 00 18 00 E0 FF C0 FF 33 04 02 40 FF D7");
    // Two records lie in the range the proxy names, yet only the first, 60 02, is reported.
    // Reading then goes on with the 60 03 behind the proxy, not with 61 80 01.
    const Bytes pooled = hex("60 02 61 80 01");
    // A varint has at most five bytes, and of the fifth only four bits count, so FF FF FF FF 7F is
    // -1 just as with 0F. In the six-byte case the read stops after five, giving 0, and the
    // left-over 01 is taken for a child tag. A byte array's size includes its 00 marker: 01 means
    // no data, while 0 leaves no room for the marker and fails the same check as a wrong one. The
    // size may be padded: 82 80 80 80 00 is 2.
    const ValueCase cases[] = {
        {"every varint length",
         container(hex(
             "60 00 61 7F 62 80 01 63 FF 7F 64 80 80 01 65 80 80 80 01 66 FF FF FF FF 0F 67 80 80 80 80 08")),
         {},
         "3:85\n"
         "3:57\n"
         "5:96 i0 l0\n"
         "5:97 i127 l127\n"
         "5:98 i128 l128\n"
         "5:99 i16383 l16383\n"
         "5:100 i16384 l16384\n"
         "5:101 i2097152 l2097152\n"
         "5:102 i-1 l-1\n"
         "5:103 i-2147483648 l-2147483648\n"
         "4:57\n"
         "2:85\n"
         "| parse data successful\n"
         "pools 0 0 0 \n"},
        {"five-byte varint ending the payload",
         container(hex("60 01 61 FF FF FF FF 0F")),
         {},
         "3:85\n"
         "3:57\n"
         "5:96 i1 l1\n"
         "5:97 i-1 l-1\n"
         "4:57\n"
         "2:85\n"
         "| parse data successful\n"
         "pools 0 0 0 \n"},
        {"five-byte varint ending the payload, top bits set",
         container(hex("61 FF FF FF FF 7F")),
         {},
         "3:85\n"
         "3:57\n"
         "5:97 i-1 l-1\n"
         "4:57\n"
         "2:85\n"
         "| parse data successful\n"
         "pools 0 0 0 \n"},
        {"varint cut off with four bytes left",
         container(hex("60 01 61 FF FF FF FF")),
         {},
         "3:85\n"
         "3:57\n"
         "5:96 i1 l1\n"
         "6:97\n"
         "pools 0 0 0 \n"},
        {"varint cut off by an inner container",
         container(container(hex("61 80")) + hex("60 05")),
         {},
         "3:85\n"
         "3:57\n"
         "3:57\n"
         "6:97\n"
         "pools 0 0 0 \n"},
        {"six-byte varint",
         container(hex("61 80 80 80 80 80 01")),
         {},
         "3:85\n"
         "3:57\n"
         "5:97 i0 l0\n"
         "6:57\n"
         "| TAG:0x39, child tag=1 without node\n"
         "pools 0 0 0 \n"},
        {"float with three bytes left",
         container(hex("60 01 70 00 00 80")),
         {},
         "3:85\n"
         "3:57\n"
         "5:96 i1 l1\n"
         "6:112\n"
         "pools 0 0 0 \n"},
        {"floats",
         container(hex("70 00 00 80 3F 7E 00 00 C0 7F 71 01 00 00 00")),
         {},
         "3:85\n"
         "3:57\n"
         "5:112 f1\n"
         "5:126 fnan\n"
         "5:113 f1.4013e-45\n"
         "4:57\n"
         "2:85\n"
         "| parse data successful\n"
         "pools 0 0 0 \n"},
        {"byte arrays",
         container(hex("80 01 00 81 02 00 AA FF 04 00 01 02 03")),
         {},
         "3:85\n"
         "3:57\n"
         "5:128 b0[]\n"
         "5:129 b1[AA]\n"
         "5:255 b3[01 02 03]\n"
         "4:57\n"
         "2:85\n"
         "| parse data successful\n"
         "pools 0 0 0 \n"},
        {"byte array without its marker",
         container(hex("80 01 05 60 01")),
         {},
         "3:85\n"
         "3:57\n"
         "6:128\n"
         "| TAG:0x80, check!=0,error\n"
         "pools 0 0 0 \n"},
        {"byte array of size 0",
         container(hex("80 00 60 01")),
         {},
         "3:85\n"
         "3:57\n"
         "6:128\n"
         "| TAG:0x80, check!=0,error\n"
         "pools 0 0 0 \n"},
        {"byte array beyond its container",
         container(hex("80 05 00 01")),
         {},
         "3:85\n"
         "3:57\n"
         "6:128\n"
         "| TAG:0x80, s_dwSize:0x5, total:0x2\n"
         "pools 0 0 0 \n"},
        {"byte array size in five bytes",
         container(hex("80 82 80 80 80 00 00 AB")),
         {},
         "3:85\n"
         "3:57\n"
         "5:128 b1[AB]\n"
         "4:57\n"
         "2:85\n"
         "| parse data successful\n"
         "pools 0 0 0 \n"},
        {"values around a container",
         container(hex("60 01") + container(hex("70 00 00 80 3F")) + hex("80 01 00 60 02")),
         {},
         "3:85\n"
         "3:57\n"
         "5:96 i1 l1\n"
         "3:57\n"
         "5:112 f1\n"
         "4:57\n"
         "5:128 b0[]\n"
         "5:96 i2 l2\n"
         "4:57\n"
         "2:85\n"
         "| parse data successful\n"
         "pools 0 0 0 \n"},
        {"values at the top level",
         hex("60 01 70 00 00 80 3F 80 02 00 AA"),
         {},
         "3:85\n"
         "5:96 i1 l1\n"
         "5:112 f1\n"
         "5:128 b1[AA]\n"
         "2:85\n"
         "| parse data successful\n"
         "pools 0 0 0 \n"},
        {"value after a stroke",
         container(stroke + hex("60 07")),
         {},
         "3:85\n"
         "3:57\n"
         "5:84 p4[0.5 4094 1.5 4092] z2[0.996094 0.839844] v0[]\n"
         "5:96 i7 l7\n"
         "4:57\n"
         "2:85\n"
         "| parse data successful\n"
         "pools 64 0 64 a\n"},
        {"values inside a proxy's record", container(proxyToPool(pooled.size()) + hex("60 03")), pooled,
         "3:85\n"
         "3:57\n"
         "5:96 i2 l2\n"
         "5:96 i3 l3\n"
         "4:57\n"
         "2:85\n"
         "| parse data successful\n"
         "pools 0 0 0 \n"},
        {"child tag without a node",
         container(hex("60 01 00 60 02")),
         {},
         "3:85\n"
         "3:57\n"
         "5:96 i1 l1\n"
         "6:57\n"
         "| TAG:0x39, child tag=0 without node\n"
         "pools 0 0 0 \n"},
        {"values in a shape",
         container(framed(0x38, hex("60 01 61 02")) + hex("62 03")),
         {},
         "3:85\n"
         "3:57\n"
         "5:96 i1 l1\n"
         "5:97 i2 l2\n"
         "5:98 i3 l3\n"
         "4:57\n"
         "2:85\n"
         "| parse data successful\n"
         "pools 0 0 0 \n"},
        {"an integer of a created node between them",
         container(hex("60 01 3F 05 60 02 3F 06")),
         {},
         "3:85\n"
         "3:57\n"
         "5:96 i1 l1\n"
         "5:63 i5 l5\n"
         "5:96 i2 l2\n"
         "5:63 i6 l6\n"
         "4:57\n"
         "2:85\n"
         "| parse data successful\n"
         "pools 0 0 0 \n"},
        {"values ending three levels",
         container(container(container(hex("60 01"))) + hex("60 02")),
         {},
         "3:85\n"
         "3:57\n"
         "3:57\n"
         "3:57\n"
         "5:96 i1 l1\n"
         "4:57\n"
         "4:57\n"
         "5:96 i2 l2\n"
         "4:57\n"
         "2:85\n"
         "| parse data successful\n"
         "pools 0 0 0 \n"},
        {"value tags at the end of the payload",
         container(hex("60 01 60")),
         {},
         "3:85\n"
         "3:57\n"
         "5:96 i1 l1\n"
         "6:96\n"
         "pools 0 0 0 \n"},
    };
    for (const ValueCase& c : cases) {
        // Adds the case's name to a failure, since all cases share one EXPECT line and the loop
        // goes on after a mismatch.
        SCOPED_TRACE(c.name);
        // Compares the whole text at once, so an extra event, a changed message or a different
        // pools line fails as surely as a wrong value.
        EXPECT_EQ(readTrace(c.body, c.image), c.expected);
    }
}

}  // namespace
