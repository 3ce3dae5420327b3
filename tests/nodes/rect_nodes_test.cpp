// Rectangles: four coordinates in 16-bit fixed point with 4 fraction bits,
// under tag 54 (placed where written) and tag 2 (global at the top level).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "nodes/record_fixtures.h"
#include "nodes/rect_nodes.h"

namespace orvel_test {
namespace {

// Multiples of 1/16, so they survive the round trip exactly. Times 16 they are 24, 36, 1600 and
// 3208, or 0x0018, 0x0024, 0x0640 and 0x0C88, stored low byte first in kRectCodes.
const float kRect[4] = {1.5f, 2.25f, 100.0f, 200.5f};
const char* const kRectCodes = "18 00 24 00 40 06 88 0C";

// Copies rather than casts, since the bytes need not be aligned for float. Trailing bytes that
// don't fill a float are dropped, and empty input skips memcpy, which must not get a null pointer.
std::vector<float> floatsOf(const Bytes& b) {
    std::vector<float> out(b.size() / sizeof(float));
    if (!out.empty()) std::memcpy(out.data(), b.data(), out.size() * sizeof(float));
    return out;
}

TEST(Rectangles, WriteAndReadBack) {
    Writing w = writeDocument([](Serializer* s) { s->writeBytes(54, kRect, 16); });
    EXPECT_EQ(toHex(bodyOf(w.document)), std::string("36 ") + kRectCodes);
    Reading r = readDocument(w.document);
    // Trace items are event:tag, with =value for values: 3 is START_TAG, 5 is VALUE, and b16 means
    // 16 bytes, so eight code bytes come back as four floats.
    EXPECT_EQ(r.trace, "3:85 5:54=b16 2:85");
    ASSERT_EQ(r.events.size(), 3u);
    EXPECT_EQ(r.events[1].valueType, Orvel::VALUE_BYTES);
    EXPECT_EQ(floatsOf(r.events[1].bytes), std::vector<float>({1.5f, 2.25f, 100.0f, 200.5f}));
}

TEST(Rectangles, GlobalRectangleGoesToTheGlobalSectionOnlyAtTheTopLevel) {
    const uint8_t abc[] = {'a', 'b', 'c'};
    Writing w = writeDocument([&](Serializer* s) {
        s->writeBytes(200, abc, 3);
        s->writeBytes(2, kRect, 16);
        // Inside a container the same call stays in place: 39 09 frames the tag byte and eight
        // code bytes. The top-level rectangle moves ahead of the 200 record written before it.
        s->startTag(57);
        s->writeBytes(2, kRect, 16);
        s->endTag(57);
    });
    EXPECT_EQ(toHex(bodyOf(w.document)),
              std::string("02 ") + kRectCodes + " C8 04 00 61 62 63 39 09 02 " + kRectCodes);
    EXPECT_EQ(readDocument(w.document).trace, "3:85 5:2=b16 5:200=b3 3:57 5:2=b16 4:57 2:85");
}

struct CodeCase {
    float coordinate;
    const char* code;  // little-endian
    float readBack;
};

TEST(Rectangles, FixedPointCodes) {
    const float inf = std::numeric_limits<float>::infinity();
    // A code is the coordinate times 16, cut toward zero, low 16 bits kept: 0.99 gives 15.84, so
    // 15; -1 gives -16, so 0xFFF0, read back as 65520 / 16 = 4095; 4097.5 gives 65560 - 65536 =
    // 24, so 1.5. NaN, the infinities and 3e9 give 0 instead: wrapping 3e9 * 16 would have left
    // 0xE000.
    const CodeCase cases[] = {
        {0.0f, "00 00", 0.0f},          {0.99f, "0F 00", 0.9375f},
        {0.0625f, "01 00", 0.0625f},    {4095.9375f, "FF FF", 4095.9375f},
        {-1.0f, "F0 FF", 4095.0f},      {4096.0f, "00 00", 0.0f},
        {4097.5f, "18 00", 1.5f},       {-0.03f, "00 00", 0.0f},
        {std::nanf(""), "00 00", 0.0f}, {inf, "00 00", 0.0f},
        {-inf, "00 00", 0.0f},          {3e9f, "00 00", 0.0f},
    };
    for (const CodeCase& c : cases) {
        const float rect[4] = {c.coordinate, 0, 0, 0};
        Writing w = writeDocument([&](Serializer* s) { s->writeBytes(54, rect, 16); });
        EXPECT_EQ(toHex(bodyOf(w.document)), std::string("36 ") + c.code + " 00 00 00 00 00 00")
            << c.coordinate;
        Reading r = readDocument(w.document);
        ASSERT_EQ(r.events.size(), 3u) << c.coordinate;
        EXPECT_EQ(floatsOf(r.events[1].bytes)[0], c.readBack) << c.coordinate;
    }
}

TEST(Rectangles, WriteNeedsFourFloats) {
    struct Case {
        int length;
        bool written;
    };
    // Of 36 bytes only the first 16 count. A refused call leaves not even a tag byte, so the
    // container's size falls from 0B (1 + 8 + 2) to 02.
    const Case cases[] = {{16, true}, {36, true}, {15, false}, {0, false}, {-16, false}};
    for (const Case& c : cases) {
        // Exactly c.length bytes (or none), so that a longer read is out of bounds.
        Bytes data = floatBytes({1.5f, 2.25f, 100.0f, 200.5f});
        data.resize(c.length > 0 ? static_cast<size_t>(c.length) : 0);
        ExactBytes exact(data);
        Writing w = writeDocument([&](Serializer* s) {
            s->startTag(57);
            s->writeBytes(54, exact.data(), c.length);
            s->writeInt(96, 1);
            s->endTag(57);
        });
        std::string expected = c.written ? std::string("39 0B 36 ") + kRectCodes + " 60 01" : "39 02 60 01";
        EXPECT_EQ(toHex(bodyOf(w.document)), expected) << c.length;
    }
}

TEST(Rectangles, NullDataWritesNothing) {
    Writing w = writeDocument([](Serializer* s) { s->writeBytes(54, nullptr, 16); });
    EXPECT_EQ(toHex(w.document), "00 00");
}

TEST(Rectangles, CutOffRecordEndsInError) {
    // At the very end of an exactly sized document, and inside a container
    // whose payload ends in the middle of the codes.
    EXPECT_EQ(readBody(hex("36 18 00 24 00 40 06 88")).trace, "3:85 6:54");
    EXPECT_EQ(readBody(hex("02")).trace, "3:85 6:2");
    // The payload of 5 holds the tag and two codes. The other two codes do follow in the document,
    // but reading must stop at the container's end.
    EXPECT_EQ(readBody(hex("39 05 36 18 00 24 00 40 06 88 0C")).trace, "3:85 3:57 6:54");
}

class RectNodeTest : public NodeTest {};

TEST_F(RectNodeTest, ParseConsumesEightBytes) {
    orvel::Rect124* n = static_cast<orvel::Rect124*>(context().lookup(54, nullptr));
    // parseOn starts behind the tag byte, and the 60 01 of a following record must stay
    // unconsumed.
    ASSERT_EQ(parseOn(*n, hex("18 00 24 00 40 06 88 0C 60 01")), 8);
    EXPECT_EQ(n->state, orvel::VALUE);
    EXPECT_EQ(n->eventTag, 54);
    EXPECT_EQ(n->valueType, orvel::VALUE_BYTES);
    EXPECT_EQ(n->value.bytes.length, 16);
    // The value points into the node's own array, so it holds only while the node keeps these
    // floats.
    EXPECT_EQ(n->value.bytes.data, reinterpret_cast<const uint8_t*>(n->rect));
    EXPECT_EQ(n->rect[3], 200.5f);
    EXPECT_FALSE(n->isGlobal());
    EXPECT_TRUE(context().lookup(2, nullptr)->isGlobal());
}

TEST_F(RectNodeTest, ParseOfTooFewBytes) {
    orvel::Node* n = context().lookup(54, nullptr);
    EXPECT_EQ(parseOn(*n, hex("18 00 24 00 40 06 88")), 0);
    EXPECT_EQ(n->state, orvel::ERROR);
}

}  // namespace
}  // namespace orvel_test
