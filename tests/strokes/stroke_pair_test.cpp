// A points record read together with the pressure or verbs record after it:
// byte fixtures of pairs and of everything that only looks like one (a points
// record at the end of its container, counts that differ, records cut off or
// malformed, a pair split by a proxy, sizes in long varints), each pinned to
// the events, values, printed lines and pool sizes that the record-by-record
// read gave for it.
#include <gtest/gtest.h>

#include <string>

#include "support/read_trace.h"
#include "support/test_support.h"

namespace {

using orvel_test::Bytes;
using orvel_test::hex;
using orvel_test::readTrace;
using orvel_test::varint;

// Joins two buffers in reading order, so a fixture can be spelled as the records appear in the
// document. The left operand is taken by value and becomes the result. That leaves the caller's
// buffer untouched, which matters for `pair` because many cases reuse it.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A size-prefixed record; `prefixBytes` above the shortest form writes the
// size in that many bytes (continuation bits on zero groups).
Bytes framed(uint8_t tag, const Bytes& payload, int prefixBytes = 0) {
    // The prefix counts the payload alone, without the tag or the prefix's own bytes. Two points
    // give a payload of 10 bytes (count, marker, 8 value bytes), so the prefix is 0A.
    Bytes size = varint(static_cast<uint32_t>(payload.size()));
    // Lengthens the prefix without changing its value. With prefixBytes 5, the size 0A becomes 8A
    // 80 80 80 00. A prefix already that long is left as it is, so the default 0 keeps the
    // shortest form.
    while (static_cast<int>(size.size()) < prefixBytes) {
        // The last byte has to gain its continuation bit before the zero group is appended.
        // Otherwise a reader would stop at the old end and take the padding for the start of the
        // payload.
        size.back() |= 0x80;
        size.push_back(0x00);
    }
    return Bytes{tag} + size + payload;
}

// A run payload: count, marker and the values.
Bytes run(uint32_t count, uint8_t marker, const Bytes& values) {
    // `count` is the number of values, not of bytes: one point is four value bytes, one pressure
    // or verb is one. Nothing checks it against `values`, so a case can leave bytes over, as
    // run(1, 0x40, ...) with six value bytes does: the point is read from the first four and AA BB
    // is skipped.
    return varint(count) + Bytes{marker} + values;
}

// n points of 16-bit sixteenths, the x block then the y block.
Bytes pointsRecord(uint32_t n, uint8_t tag = 0x32, int prefixBytes = 0) {
    // The coordinates are gathered in two buffers because the wire holds all x codes before all y
    // codes, while the decoded floats alternate x and y. pointsRecord(2) is 32 0A 02 40, then 08
    // 00 18 00 for x and E0 FF C0 FF for y, and reads as 0.5 4094 1.5 4092.
    Bytes xs;
    Bytes ys;
    for (uint32_t i = 0; i < n; ++i) {
        // Code 16 * i + 8 is i + 0.5 once divided by 16, so x rises by 1 from 0.5 and a point's
        // index can be read off its x.
        uint16_t x = static_cast<uint16_t>(16 * i + 8);
        // Codes fall by 32 from 65504, so y falls by 2 from 4094. They lie in the upper half of
        // the 16-bit range, so a decoder that took them as signed would give negative values. Up
        // to 2048 points the codes stay distinct; after that they wrap and repeat.
        uint16_t y = static_cast<uint16_t>(0x10000 - 32 * (i + 1));
        // Low byte first, split by hand so that the fixture is the same whatever the byte order of
        // the machine.
        xs.push_back(static_cast<uint8_t>(x));
        xs.push_back(static_cast<uint8_t>(x >> 8));
        ys.push_back(static_cast<uint8_t>(y));
        ys.push_back(static_cast<uint8_t>(y >> 8));
    }
    return framed(tag, run(n, 0x40, xs + ys), prefixBytes);
}

Bytes pressureRecord(uint32_t n, int prefixBytes = 0) {
    Bytes values;
    // The cast keeps the low eight bits, so the codes step down by 40 and wrap: 255, 215, ... 15,
    // then 231. In the trace they are divided by 256: 0.996094, 0.839844, ... 0.0585938, 0.902344.
    // The sequence repeats after 32 values, as the 40-value case shows.
    for (uint32_t i = 0; i < n; ++i) values.push_back(static_cast<uint8_t>(255 - 40 * i));
    return framed(0x33, run(n, 0x40, values), prefixBytes);
}

// Verbs carry marker 0x00 where points and pressure carry 0x40; the case that gives verbs 0x40
// expects a refusal. Four verbs make 34 06 04 00 00 01 02 00.
Bytes verbsRecord(uint32_t n) {
    Bytes values;
    for (uint32_t i = 0; i < n; ++i) values.push_back(static_cast<uint8_t>(i % 3));
    return framed(0x34, run(n, 0x00, values));
}

// Tag 0x39 is the 57 in the expected traces. The container's size bounds the records inside it, so
// a case can cut a record short by ending the container early, or part points from the pressure
// that follows by closing a container between them.
Bytes container(const Bytes& payload) { return framed(0x39, payload); }

// Filled by position in the table below. `body` and `image` have the same type, so swapping them
// still compiles.
struct PairCase {
    const char* name;
    Bytes body;
    // Bytes that a 7F record in the body draws on; empty for cases without one. The length written
    // in that record must match what is stored here: 12 bytes for pointsRecord(2), 18 for the
    // whole pair.
    Bytes image;
    // The whole trace as one string: a line for each event with its tag, lines starting with "| "
    // for printed text, and a last line for the pools. In a stroke line p counts floats, so two
    // points show as p4. Points joined with pressure appear as tag 84, points joined with verbs as
    // 83, and points left alone as raw float bytes under their own tag.
    const char* expected;
};

// Events, values, printed lines and pool sizes are compared together, so a change in how memory is
// reserved fails here even when the strokes read correctly. The expected strings are the
// reference: a faster pair read has to reproduce them, including the output for malformed input.
TEST(StrokePairs, ReadAsTheRecordByRecordReadDid) {
    // Eighteen bytes: twelve of points, then 33 04 02 40 FF D7.
    const Bytes pair = pointsRecord(2) + pressureRecord(2);
    // When the second record is bad, the error carries the points' tag (6:50), yet the first pool
    // has already grown to 64; when the points themselves are bad, it stays 0. Pool growth is also
    // what the split case turns on: its runs need 20 + 10 + 30 = 60 floats, which fit in 64, and
    // the last 15 do not, so the total becomes 128 and the second stroke is marked "-" instead of
    // "a". The counted case ends at exactly 9, six coordinates and three pressures.
    const PairCase cases[] = {
        {"track in a container",
         container(pair),
         {},
         "3:85\n"
         "3:57\n"
         "5:84 p4[0.5 4094 1.5 4092] z2[0.996094 0.839844] v0[]\n"
         "4:57\n"
         "2:85\n"
         "| parse data successful\n"
         "pools 64 0 64 a\n"},
        {"outline in a container",
         container(pointsRecord(3) + verbsRecord(4)),
         {},
         "3:85\n"
         "3:57\n"
         "5:83 p6[0.5 4094 1.5 4092 2.5 4090] z0[] v4[0 1 2 0]\n"
         "4:57\n"
         "2:85\n"
         "| parse data successful\n"
         "pools 64 64 64 \n"},
        {"pair at the top level",
         pair,
         {},
         "3:85\n"
         "5:84 p4[0.5 4094 1.5 4092] z2[0.996094 0.839844] v0[]\n"
         "2:85\n"
         "| parse data successful\n"
         "pools 64 0 64 a\n"},
        {"pairs back to back, then a value",
         container(pair + pointsRecord(1) + pressureRecord(1) + hex("60 05")),
         {},
         "3:85\n"
         "3:57\n"
         "5:84 p4[0.5 4094 1.5 4092] z2[0.996094 0.839844] v0[]\n"
         "5:84 p2[0.5 4094] z1[0.996094] v0[]\n"
         "5:96 i5 l5\n"
         "4:57\n"
         "2:85\n"
         "| parse data successful\n"
         "pools 64 0 64 aa\n"},
        {"points last in their container, pressure after it",
         container(container(pointsRecord(2)) + pressureRecord(2)),
         {},
         "3:85\n"
         "3:57\n"
         "3:57\n"
         "5:50 b16[00 00 00 3F 00 E0 7F 45 00 00 C0 3F 00 C0 7F 45]\n"
         "4:57\n"
         "3:51\n"
         "6:2\n"
         "pools 64 0 0 \n"},
        {"points alone, then a value",
         container(pointsRecord(2) + hex("60 01")),
         {},
         "3:85\n"
         "3:57\n"
         "5:50 b16[00 00 00 3F 00 E0 7F 45 00 00 C0 3F 00 C0 7F 45]\n"
         "5:96 i1 l1\n"
         "4:57\n"
         "2:85\n"
         "| parse data successful\n"
         "pools 64 0 0 \n"},
        {"more pressure values than points",
         container(pointsRecord(2) + pressureRecord(5)),
         {},
         "3:85\n"
         "3:57\n"
         "5:84 p4[0.5 4094 1.5 4092] z5[0.996094 0.839844 0.683594 0.527344 0.371094] v0[]\n"
         "4:57\n"
         "2:85\n"
         "| parse data successful\n"
         "pools 64 0 64 a\n"},
        {"fewer pressure values than points",
         container(pointsRecord(3) + pressureRecord(1)),
         {},
         "3:85\n"
         "3:57\n"
         "5:84 p6[0.5 4094 1.5 4092 2.5 4090] z1[0.996094] v0[]\n"
         "4:57\n"
         "2:85\n"
         "| parse data successful\n"
         "pools 64 0 64 a\n"},
        {"empty runs",
         container(pointsRecord(0) + pressureRecord(0) + pointsRecord(0) + verbsRecord(0)),
         {},
         "3:85\n"
         "3:57\n"
         "5:84 p0[] z0[] v0[]\n"
         "5:83 p0[] z0[] v0[]\n"
         "4:57\n"
         "2:85\n"
         "| parse data successful\n"
         "pools 64 64 64 a\n"},
        {"pressure cut off by its container",
         container(pointsRecord(2) + hex("33 04 02 40 7F")),
         {},
         "3:85\n"
         "3:57\n"
         "6:50\n"
         "| TAG:0x33, s_dwSize:0x4, total:0x3\n"
         "pools 64 0 0 \n"},
        {"pressure size cut off",
         container(pointsRecord(2) + hex("33 84")),
         {},
         "3:85\n"
         "3:57\n"
         "6:50\n"
         "| TAG:0x33, s_dwSize:0x4, total:0x0\n"
         "pools 64 0 0 \n"},
        {"pressure tag last in its container",
         container(pointsRecord(2) + hex("33")),
         {},
         "3:85\n"
         "3:57\n"
         "6:50\n"
         "| TAG:0x33, s_dwSize:0x0, total:0x0\n"
         "pools 64 0 0 \n"},
        {"pressure values beyond its payload",
         container(pointsRecord(2) + framed(0x33, hex("05 40 01 02"))),
         {},
         "3:85\n"
         "3:57\n"
         "6:50\n"
         "pools 64 0 0 \n"},
        {"pressure with the wrong marker",
         container(pointsRecord(2) + framed(0x33, hex("02 41 01 02"))),
         {},
         "3:85\n"
         "3:57\n"
         "6:50\n"
         "| Pressure check fix error\n"
         "pools 64 0 0 \n"},
        {"pressure without a marker",
         container(pointsRecord(2) + framed(0x33, hex("02"))),
         {},
         "3:85\n"
         "3:57\n"
         "6:50\n"
         "pools 64 0 0 \n"},
        {"verbs with the wrong marker",
         container(pointsRecord(2) + framed(0x34, hex("02 40 01 02"))),
         {},
         "3:85\n"
         "3:57\n"
         "6:50\n"
         "| Verbs check None error\n"
         "pools 64 0 0 \n"},
        {"points with the wrong marker, then pressure",
         container(framed(0x32, hex("01 41 00 00 00 00")) + pressureRecord(1)),
         {},
         "3:85\n"
         "3:57\n"
         "6:50\n"
         "| Points check fix error\n"
         "pools 0 0 0 \n"},
        {"points values beyond their payload, then pressure",
         container(framed(0x32, hex("03 40 00 00")) + pressureRecord(1)),
         {},
         "3:85\n"
         "3:57\n"
         "6:50\n"
         "pools 0 0 0 \n"},
        {"points cut off by their container",
         container(hex("32 09 01 40 00")),
         {},
         "3:85\n"
         "3:57\n"
         "6:50\n"
         "| TAG:0x32, s_dwSize:0x9, total:0x3\n"
         "pools 0 0 0 \n"},
        {"bytes after the values of both records",
         container(framed(0x32, run(1, 0x40, hex("10 00 20 00 AA BB"))) +
                   framed(0x33, run(1, 0x40, hex("80 CC")))),
         {},
         "3:85\n"
         "3:57\n"
         "5:84 p2[1 2] z1[0.5] v0[]\n"
         "4:57\n"
         "2:85\n"
         "| parse data successful\n"
         "pools 64 0 64 a\n"},
        {"sizes in five-byte varints",
         container(pointsRecord(2, 0x32, 5) + pressureRecord(2, 5)),
         {},
         "3:85\n"
         "3:57\n"
         "5:84 p4[0.5 4094 1.5 4092] z2[0.996094 0.839844] v0[]\n"
         "4:57\n"
         "2:85\n"
         "| parse data successful\n"
         "pools 64 0 64 a\n"},
        {"five-byte pressure size with four bytes left",
         container(pointsRecord(1) + hex("33 83 80 80")),
         {},
         "3:85\n"
         "3:57\n"
         "6:50\n"
         "| TAG:0x33, s_dwSize:0x3, total:0x0\n"
         "pools 64 0 0 \n"},
        {"short pair at the end of its container",
         container(pointsRecord(1) + pressureRecord(1)),
         {},
         "3:85\n"
         "3:57\n"
         "5:84 p2[0.5 4094] z1[0.996094] v0[]\n"
         "4:57\n"
         "2:85\n"
         "| parse data successful\n"
         "pools 64 0 64 a\n"},
        {"two-byte sizes",
         container(pointsRecord(40) + pressureRecord(40)),
         {},
         "3:85\n"
         "3:57\n"
         "5:84 p80[0.5 4094 1.5 4092 2.5 4090 3.5 4088 4.5 4086 5.5 4084 6.5 4082 7.5 4080 8.5 4078 9.5 4076 "
         "10.5 4074 11.5 4072 12.5 4070 13.5 4068 14.5 4066 15.5 4064 16.5 4062 17.5 4060 18.5 4058 19.5 "
         "4056 20.5 4054 21.5 4052 22.5 4050 23.5 4048 24.5 4046 25.5 4044 26.5 4042 27.5 4040 28.5 4038 "
         "29.5 4036 30.5 4034 31.5 4032 32.5 4030 33.5 4028 34.5 4026 35.5 4024 36.5 4022 37.5 4020 38.5 "
         "4018 39.5 4016] z40[0.996094 0.839844 0.683594 0.527344 0.371094 0.214844 0.0585938 0.902344 "
         "0.746094 0.589844 0.433594 0.277344 0.121094 0.964844 0.808594 0.652344 0.496094 0.339844 0.183594 "
         "0.0273438 0.871094 0.714844 0.558594 0.402344 0.246094 0.0898438 0.933594 0.777344 0.621094 "
         "0.464844 0.308594 0.152344 0.996094 0.839844 0.683594 0.527344 0.371094 0.214844 0.0585938 "
         "0.902344] v0[]\n"
         "4:57\n"
         "2:85\n"
         "| parse data successful\n"
         "pools 144 0 64 -\n"},
        {"points of tag 67",
         container(pointsRecord(2, 0x43) + pressureRecord(2) + pointsRecord(1, 0x43)),
         {},
         "3:85\n"
         "3:57\n"
         "5:84 p4[0.5 4094 1.5 4092] z2[0.996094 0.839844] v0[]\n"
         "5:67 b8[00 00 00 3F 00 E0 7F 45]\n"
         "4:57\n"
         "2:85\n"
         "| parse data successful\n"
         "pools 64 0 64 a\n"},
        {"pair split by a proxy",
         container(hex("7F 00") + varint(static_cast<uint32_t>(pointsRecord(2).size())) + pressureRecord(2)),
         pointsRecord(2),
         "3:85\n"
         "3:57\n"
         "5:50 b16[00 00 00 3F 00 E0 7F 45 00 00 C0 3F 00 C0 7F 45]\n"
         "3:51\n"
         "6:2\n"
         "pools 64 0 0 \n"},
        {"pair inside a proxy's record", container(hex("7F 00") + varint(static_cast<uint32_t>(pair.size()))),
         pair,
         "3:85\n"
         "3:57\n"
         "5:84 p4[0.5 4094 1.5 4092] z2[0.996094 0.839844] v0[]\n"
         "4:57\n"
         "2:85\n"
         "| parse data successful\n"
         "pools 64 0 64 a\n"},
        {"pair inside a track record",
         container(framed(0x54, pair)),
         {},
         "3:85\n"
         "3:57\n"
         "5:84 b0[]\n"
         "5:84 p4[0.5 4094 1.5 4092] z2[0.996094 0.839844] v0[]\n"
         "4:57\n"
         "2:85\n"
         "| parse data successful\n"
         "pools 64 0 64 a\n"},
        {"pressure split from its points by a block of the pool",
         container(pointsRecord(10) + pressureRecord(10) + pointsRecord(15) + pressureRecord(15)),
         {},
         "3:85\n"
         "3:57\n"
         "5:84 p20[0.5 4094 1.5 4092 2.5 4090 3.5 4088 4.5 4086 5.5 4084 6.5 4082 7.5 4080 8.5 4078 9.5 "
         "4076] z10[0.996094 0.839844 0.683594 0.527344 0.371094 0.214844 0.0585938 0.902344 0.746094 "
         "0.589844] v0[]\n"
         "5:84 p30[0.5 4094 1.5 4092 2.5 4090 3.5 4088 4.5 4086 5.5 4084 6.5 4082 7.5 4080 8.5 4078 9.5 4076 "
         "10.5 4074 11.5 4072 12.5 4070 13.5 4068 14.5 4066] z15[0.996094 0.839844 0.683594 0.527344 "
         "0.371094 0.214844 0.0585938 0.902344 0.746094 0.589844 0.433594 0.277344 0.121094 0.964844 "
         "0.808594] v0[]\n"
         "4:57\n"
         "2:85\n"
         "| parse data successful\n"
         "pools 128 0 64 a-\n"},
        {"counted document",
         hex("05 02 07 03 08 03") + container(pair + pointsRecord(1) + pressureRecord(1)),
         {},
         "3:85\n"
         "3:57\n"
         "5:84 p4[0.5 4094 1.5 4092] z2[0.996094 0.839844] v0[]\n"
         "5:84 p2[0.5 4094] z1[0.996094] v0[]\n"
         "4:57\n"
         "2:85\n"
         "| parse data successful\n"
         "pools 9 0 2 aa\n"},
    };
    for (const PairCase& c : cases) {
        // Every case shares one comparison, so the name is what tells which fixture failed.
        SCOPED_TRACE(c.name);
        // A non-fatal check, so one mismatch does not hide the results of the cases after it.
        EXPECT_EQ(readTrace(c.body, c.image), c.expected);
    }
}

}  // namespace
