// Points records (tags 50 and 67): the fixed-point coordinate blocks, their
// write and parse, and the malformed payloads a reader must refuse.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "codec/fixed_point.h"
#include "strokes/stroke_fixtures.h"

namespace {

using orvel_test::Bytes;
using orvel_test::hex;
using orvel_test::toHex;
using stroke_test::ExactBytes;
using stroke_test::parseNode;
using stroke_test::quietContext;

std::string writePoints(orvel::Node& node, const std::vector<float>& xy, int length) {
    orvel::ByteArray out;
    node.m_pBuf = &out;
    node.writeBytes(node.tag, reinterpret_cast<const uint8_t*>(xy.data()), length);
    node.m_pBuf = nullptr;
    return toHex(out.data(), out.size());
}

std::vector<float> floatsOf(const orvel::Node& node) {
    const float* p = reinterpret_cast<const float*>(node.value.bytes.data);
    return std::vector<float>(p, p + node.value.bytes.length / 4);
}

TEST(StrokePoints, WritesXBlockThenYBlockAndCountsThePoints) {
    auto context = quietContext();
    std::vector<float> xy = {1.0f, 2.0f, 3.5f, 0.25f};
    EXPECT_EQ(writePoints(context->pointsNode, xy, 16), "32 0A 02 40 10 00 38 00 20 00 04 00");
    EXPECT_EQ(context->pointCount.count, 2u);

    // The created node of tag 67 writes the same payload under its own tag.
    orvel::Node* created = context->lookup(67, nullptr);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(writePoints(*created, xy, 16), "43 0A 02 40 10 00 38 00 20 00 04 00");
    EXPECT_EQ(context->pointCount.count, 4u);
}

TEST(StrokePoints, OnlyWholePointsAreWritten) {
    struct Case {
        int length;
        const char* bytes;
        uint32_t counted;
    };
    const Case cases[] = {
        {7, "", 0},
        {0, "", 0},
        {-8, "", 0},
        {-1, "", 0},
        {8, "32 06 01 40 10 00 20 00", 1},
        {20, "32 0A 02 40 10 00 38 00 20 00 04 00", 2},  // the last 4 bytes are ignored
    };
    std::vector<float> xy = {1.0f, 2.0f, 3.5f, 0.25f, 9.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        auto context = quietContext();
        EXPECT_EQ(writePoints(context->pointsNode, xy, c.length), c.bytes);
        EXPECT_EQ(context->pointCount.count, c.counted);
    }
}

TEST(StrokePoints, LongRunsGetAWiderCount) {
    // 200 points: the count takes two varint bytes, the size three.
    auto context = quietContext();
    std::vector<float> xy(400, 0.5f);
    std::string out = writePoints(context->pointsNode, xy, 1600);
    // s_dwSize = 800 + 2 + 1 = 803 = 0xA3 0x06.
    EXPECT_EQ(out.substr(0, 17), "32 A3 06 C8 01 40");
    EXPECT_EQ(context->pointCount.count, 200u);
}

// The code stored for a coordinate and the float it is read back as.
TEST(StrokePoints, CoordinatesAreSixteenthsInSixteenBits) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float value;
        uint16_t code;
        float readBack;
    };
    const Case cases[] = {
        {0.0f, 0x0000, 0.0f},
        {-0.0f, 0x0000, 0.0f},
        {1.0f, 0x0010, 1.0f},
        {1.03f, 0x0010, 1.0f},  // truncated to the step below
        {0.0625f, 0x0001, 0.0625f},
        {0.06f, 0x0000, 0.0f},
        {-0.03f, 0x0000, 0.0f},  // truncated toward zero, not down
        {2048.5f, 0x8008, 2048.5f},
        {4095.9375f, 0xFFFF, 4095.9375f},
        {4096.0f, 0x0000, 0.0f},  // only the low 16 bits are kept
        {4096.5f, 0x0008, 0.5f},
        {-1.0f, 0xFFF0, 4095.0f},
        {-4095.9375f, 0x0001, 0.0625f},
        {-4096.0f, 0x0000, 0.0f},
        {8191.9375f, 0xFFFF, 4095.9375f},
        {134217720.0f, 0xFF80, 4088.0f},  // largest product inside the 32-bit range
        {-134217720.0f, 0x0080, 8.0f},
        {-134217728.0f, 0x0000, 0.0f},  // product -2^31, still in range
        {134217728.0f, 0x0000, 0.0f},   // product 2^31: out of range
        {1.5e8f, 0x0000, 0.0f},
        {-1.5e8f, 0x0000, 0.0f},
        {1e30f, 0x0000, 0.0f},
        {nan, 0x0000, 0.0f},
        {inf, 0x0000, 0.0f},
        {-inf, 0x0000, 0.0f},
        {1e-40f, 0x0000, 0.0f},  // subnormal
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(orvel::fixedCode(c.value, orvel::kCoordScale), c.code);

        // Through the record: x is the value, y its code's neighbour 1.0.
        auto context = quietContext();
        orvel::ByteArray out;
        context->pointsNode.m_pBuf = &out;
        float xy[2] = {c.value, 1.0f};
        context->pointsNode.writeBytes(50, reinterpret_cast<const uint8_t*>(xy), 8);
        ASSERT_EQ(out.size(), 8u);
        EXPECT_EQ(orvel::loadU16(out.data() + 4), c.code);
        EXPECT_EQ(orvel::loadU16(out.data() + 6), 0x0010);

        std::unique_ptr<ExactBytes> keep;
        Bytes afterTag(out.data() + 1, out.data() + out.size());
        stroke_test::NodeParse r = parseNode(context->pointsNode, afterTag, keep);
        ASSERT_EQ(r.consumed, 7);
        std::vector<float> back = floatsOf(context->pointsNode);
        ASSERT_EQ(back.size(), 2u);
        EXPECT_EQ(back[0], c.readBack);
        EXPECT_EQ(back[1], 1.0f);
    }
}

TEST(StrokePoints, ParsesInterleavedFloats) {
    auto context = quietContext();
    std::unique_ptr<ExactBytes> keep;
    stroke_test::NodeParse r = parseNode(context->pointsNode, hex("0A 02 40 10 00 38 00 20 00 04 00"), keep);
    EXPECT_EQ(r.consumed, 11);
    EXPECT_EQ(r.output, "");
    orvel::Node& node = context->pointsNode;
    EXPECT_EQ(node.state, orvel::VALUE);
    EXPECT_EQ(node.eventTag, 50);
    EXPECT_EQ(node.valueType, orvel::VALUE_BYTES);
    EXPECT_EQ(node.value.bytes.length, 16);
    EXPECT_EQ(floatsOf(node), (std::vector<float>{1.0f, 2.0f, 3.5f, 0.25f}));
}

TEST(StrokePoints, BytesAfterTheYBlockAreSkipped) {
    // A payload of 8 bytes that declares 1 point: the 2 bytes after the y
    // block belong to the record and are skipped.
    auto context = quietContext();
    std::unique_ptr<ExactBytes> keep;
    stroke_test::NodeParse r = parseNode(context->pointsNode, hex("08 01 40 10 00 20 00 AA BB 60 01"), keep);
    EXPECT_EQ(r.consumed, 9);
    EXPECT_EQ(floatsOf(context->pointsNode), (std::vector<float>{1.0f, 2.0f}));
}

TEST(StrokePoints, APlainRunWhenNoPressureOrVerbsFollows) {
    // What follows the record: nothing, another record, or a byte that is
    // neither 51 nor 52. The run stays a points value of its own tag.
    const char* followers[] = {"", "60 01", "35", "32 02 00 40"};
    for (int tag : {50, 67}) {
        for (const char* follower : followers) {
            SCOPED_TRACE(std::string("tag ") + std::to_string(tag) + " then '" + follower + "'");
            auto context = quietContext();
            orvel::Node* node = context->lookup(tag, nullptr);
            ASSERT_NE(node, nullptr);
            std::unique_ptr<ExactBytes> keep;
            Bytes bytes = hex(std::string("06 01 40 10 00 20 00") + follower);
            stroke_test::NodeParse r = parseNode(*node, bytes, keep);
            EXPECT_EQ(r.consumed, 7);
            EXPECT_EQ(node->eventTag, tag);
            EXPECT_EQ(node->valueType, orvel::VALUE_BYTES);
            EXPECT_EQ(floatsOf(*node), (std::vector<float>{1.0f, 2.0f}));
        }
    }
}

TEST(StrokePoints, MalformedPayloadsAreRefusedWithinTheirBytes) {
    stroke_test::expectRefused(
        [](orvel::HandContext& c) -> orvel::Node& { return c.pointsNode; },
        {
            {"marker 0x00", "06 01 00 10 00 20 00", "Points check fix error\n"},
            {"count beyond the payload", "03 05 40 00", ""},
            {"one coordinate byte short", "05 01 40 10 00 20", ""},
            {"huge count", "07 FF FF FF FF 0F 40 00", ""},
            {"count cut off", "01 80", ""},
            {"no marker", "01 01", ""},
            {"empty payload", "00", ""},
            {"size beyond the input", "0A 02 40", "TAG:0x32, s_dwSize:0xa, total:0x2\n"},
            {"size cut off", "80", "TAG:0x32, s_dwSize:0x0, total:0x0\n"},
        });
}

TEST(StrokePoints, MalformedPayloadEndsTheWalkWithAnError) {
    // In a container, through the parser: the error is reported, nothing is
    // read beyond the document (which is borrowed from an exact-size buffer).
    stroke_test::Read r = stroke_test::readDocument(stroke_test::document(hex("39 06 32 04 05 40 10 00")));
    ASSERT_EQ(r.events.size(), 3u);
    EXPECT_EQ(r.events[1].event, Orvel::START_TAG);
    EXPECT_EQ(r.events[2].event, Orvel::ERROR);
    EXPECT_EQ(r.events[2].tag, 50);
}

TEST(StrokePoints, EmptyRunReadsAsZeroFloats) {
    auto context = quietContext();
    std::unique_ptr<ExactBytes> keep;
    stroke_test::NodeParse r = parseNode(context->pointsNode, hex("02 00 40"), keep);
    EXPECT_EQ(r.consumed, 3);
    EXPECT_EQ(context->pointsNode.state, orvel::VALUE);
    EXPECT_EQ(context->pointsNode.value.bytes.length, 0);
}

}  // namespace
