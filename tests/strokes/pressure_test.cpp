// Pressure records (tag 51): one byte per value in steps of 1/256, the
// threshold that stores full pressure, and malformed payloads.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "strokes/stroke_fixtures.h"

namespace {

using orvel_test::Bytes;
using orvel_test::hex;
using orvel_test::toHex;
using stroke_test::ExactBytes;
using stroke_test::parseNode;
using stroke_test::quietContext;

// Returns the record as hex. The length is in bytes and is passed on unchanged, so a test can give
// a partial or negative one. The node's buffer pointer is cleared before returning because it
// refers to a local; the count stays in the context for the caller to check.
std::string writePressure(orvel::HandContext& context, const std::vector<float>& values, int length) {
    orvel::ByteArray out;
    context.pressureNode.m_pBuf = &out;
    context.pressureNode.writeBytes(51, reinterpret_cast<const uint8_t*>(values.data()), length);
    context.pressureNode.m_pBuf = nullptr;
    return toHex(out.data(), out.size());
}

// Copies the parsed value out as floats. The node's length is in bytes, hence the division by 4.
std::vector<float> floatsOf(const orvel::Node& node) {
    const float* p = reinterpret_cast<const float*>(node.value.bytes.data);
    return std::vector<float>(p, p + node.value.bytes.length / 4);
}

TEST(StrokePressure, WritesOneBytePerValueAndCountsThem) {
    auto context = quietContext();
    // Tag 0x33, payload size 4, count 2, marker 0x40, then one code per value: 0.5 * 256 = 0x80,
    // and 1.0 is stored as 0xFF.
    EXPECT_EQ(writePressure(*context, {0.5f, 1.0f}, 8), "33 04 02 40 80 FF");
    EXPECT_EQ(context->pressureCount.count, 2u);
}

TEST(StrokePressure, OnlyWholeFloatsAreWritten) {
    struct Case {
        int length;
        const char* bytes;
        uint32_t counted;
    };
    // A length of 7 holds one whole float, so the 3 bytes left over are dropped. Below 4 bytes no
    // record is written and the count does not move.
    const Case cases[] = {
        {3, "", 0}, {0, "", 0}, {-4, "", 0}, {4, "33 03 01 40 80", 1}, {7, "33 03 01 40 80", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        auto context = quietContext();
        EXPECT_EQ(writePressure(*context, {0.5f, 1.0f}, c.length), c.bytes);
        EXPECT_EQ(context->pressureCount.count, c.counted);
    }
}

TEST(StrokePressure, ValuesAreStoredInTwoHundredFiftySixths) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float value;
        uint8_t code;
        float readBack;
    };
    // Codes are truncated: 0.1 * 256 = 25.6 gives 0x19, read back as 25/256. From 0.996 up the
    // code is 0xFF, although 0.996 * 256 = 254.98 would truncate to 0xFE. Full pressure therefore
    // reads back as 255/256, not 1.0. Out-of-range input is clamped instead of wrapping as
    // coordinates do, and NaN becomes 0.
    const Case cases[] = {
        {0.0f, 0x00, 0.0f},
        {-0.0f, 0x00, 0.0f},
        {-0.2f, 0x00, 0.0f},
        {-1.0f, 0x00, 0.0f},
        {0.25f, 0x40, 0.25f},
        {0.75f, 0xC0, 0.75f},
        {0.1f, 0x19, 0.09765625f},
        {0.00390625f, 0x01, 0.00390625f},
        {0.0039f, 0x00, 0.0f},
        {0.9959f, 0xFE, 0.9921875f},
        {std::nextafter(0.996f, 0.0f), 0xFE, 0.9921875f},  // just below the threshold
        {0.996f, 0xFF, 0.99609375f},                       // the threshold itself
        {0.998f, 0xFF, 0.99609375f},
        {1.0f, 0xFF, 0.99609375f},
        {2.0f, 0xFF, 0.99609375f},
        {inf, 0xFF, 0.99609375f},
        {-inf, 0x00, 0.0f},
        {nan, 0x00, 0.0f},
        {1e-45f, 0x00, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        auto context = quietContext();
        orvel::ByteArray out;
        context->pressureNode.m_pBuf = &out;
        float v = c.value;
        context->pressureNode.writeBytes(51, reinterpret_cast<const uint8_t*>(&v), 4);
        // Tag, size, count, marker and code take one byte each, so the code is at index 4.
        ASSERT_EQ(out.size(), 5u);
        EXPECT_EQ(out.data()[4], c.code);

        std::unique_ptr<ExactBytes> keep;
        // Parsing starts at the size byte, so the tag is left off. The 4 bytes consumed are the
        // size byte and its 3-byte payload.
        stroke_test::NodeParse r =
            parseNode(context->pressureNode, Bytes(out.data() + 1, out.data() + out.size()), keep);
        ASSERT_EQ(r.consumed, 4);
        EXPECT_EQ(floatsOf(context->pressureNode), std::vector<float>{c.readBack});
    }
}

TEST(StrokePressure, ParseYieldsExactlyTheDeclaredValues) {
    // Whatever follows the payload, n = 3 values give 3 floats (12 bytes).
    for (const char* follower : {"", "33 03 01 40 80", "FF FF"}) {
        SCOPED_TRACE(follower);
        auto context = quietContext();
        std::unique_ptr<ExactBytes> keep;
        // Size 5, count 3, then two bytes of 0x40: the first is the marker, the second the code
        // for 0.25.
        stroke_test::NodeParse r =
            parseNode(context->pressureNode, hex(std::string("05 03 40 40 80 C0") + follower), keep);
        // The size byte plus 5 payload bytes; the follower must stay unread.
        EXPECT_EQ(r.consumed, 6);
        EXPECT_EQ(context->pressureNode.state, orvel::VALUE);
        EXPECT_EQ(context->pressureNode.valueType, orvel::VALUE_BYTES);
        EXPECT_EQ(context->pressureNode.value.bytes.length, 12);
        EXPECT_EQ(floatsOf(context->pressureNode), (std::vector<float>{0.25f, 0.5f, 0.75f}));
    }
}

TEST(StrokePressure, MalformedPayloadsAreRefusedWithinTheirBytes) {
    // In 03 05 40 80 the count asks for 5 codes where the payload has room for one. The huge count
    // is 0xFFFFFFFF, which must not pass a bounds check by wrapping in 32-bit arithmetic. In the
    // last case the size 9 exceeds the 2 bytes that remain, and the line reports both numbers.
    stroke_test::expectRefused(
        [](orvel::HandContext& c) -> orvel::Node& { return c.pressureNode; },
        {
            {"marker 0x00", "03 01 00 80", "Pressure check fix error\n"},
            {"count beyond the payload", "03 05 40 80", ""},
            {"huge count", "07 FF FF FF FF 0F 40 80", ""},
            {"count cut off", "01 80", ""},
            {"no marker", "01 01", ""},
            {"empty payload", "00", ""},
            {"size beyond the input", "09 01 40", "TAG:0x33, s_dwSize:0x9, total:0x2\n"},
        });
}

TEST(StrokePressure, ARecordOnItsOwnIsAGenericContainer) {
    // Tag 51 met on its own is not the pressure node: its payload is read as
    // children (here an integer record).
    EXPECT_EQ(orvel_test::traceOf(stroke_test::document(hex("39 04 33 02 60 07"))),
              "3:85 3:57 3:51 5:96=7 4:51 4:57 2:85");
}

}  // namespace
