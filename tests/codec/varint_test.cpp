// The varint codec and the read view: encodings, decodings of every shape a
// document can hold, and reads that must stop at the end of the view.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "codec/byte_stream.h"
#include "support/test_support.h"

namespace orvel {
namespace {

using orvel_test::Bytes;
using orvel_test::hex;
using orvel_test::toHex;

// A heap copy of exactly the given bytes, so that a read one past the end is
// an out-of-bounds read that AddressSanitizer reports.
struct ExactBuffer {
    // An empty input still gets a non-null pointer, with no readable byte behind it. The copy is
    // skipped then because b.data() may be null, which memcpy does not allow even for a length of
    // 0.
    explicit ExactBuffer(const Bytes& b)
        : bytes(new uint8_t[b.size()]), size(static_cast<int32_t>(b.size())) {
        if (!b.empty()) std::memcpy(bytes.get(), b.data(), b.size());
    }
    // Points s at the bytes, from the start.
    void viewIn(ByteStream& s) const {
        // The stream only borrows the bytes, so this buffer must outlive its use.
        s.data = bytes.get();
        s.size = size;
        s.pos = 0;
    }
    std::unique_ptr<uint8_t[]> bytes;
    int32_t size;
};

std::string encode(uint32_t v) {
    ByteArray out;
    writeVarint(out, v);
    return toHex(out.data(), out.size());
}

// The encoding serves twice: as the expected text and, parsed by hex, as the expected
// varintLength.
struct WriteCase {
    uint32_t value;
    const char* encoding;
};

TEST(VarintWrite, ShortestFormForEveryLength) {
    // Each byte carries seven bits, lowest first, with the high bit set when more follow: 300 is 2
    // x 128 + 44, so 0x2C becomes AC and 02 ends it. The pairs around 2^14, 2^21 and 2^28 sit
    // where the length grows by one. A fifth byte has only 4 bits left to carry, hence 0F for the
    // largest value.
    const WriteCase cases[] = {
        {0, "00"},
        {1, "01"},
        {127, "7F"},
        {128, "80 01"},
        {300, "AC 02"},
        {(1u << 14) - 1, "FF 7F"},
        {1u << 14, "80 80 01"},
        {(1u << 21) - 1, "FF FF 7F"},
        {1u << 21, "80 80 80 01"},
        {(1u << 28) - 1, "FF FF FF 7F"},
        {1u << 28, "80 80 80 80 01"},
        {0x80000000u, "80 80 80 80 08"},
        {0xFFFFFFFFu, "FF FF FF FF 0F"},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(encode(c.value), c.encoding);
        EXPECT_EQ(static_cast<size_t>(varintLength(c.value)), hex(c.encoding).size());
    }
}

// Negative numbers are written as their unsigned 32-bit pattern, so even -1 takes the full five
// bytes; a caller gets the sign back by casting.
TEST(VarintWrite, NegativeIntegerTakesFiveBytesAndReadsBackItsBitPattern) {
    ByteArray out;
    writeVarint(out, static_cast<uint32_t>(int32_t{-1}));
    writeVarint(out, static_cast<uint32_t>(INT32_MIN));
    EXPECT_EQ(toHex(out.data(), out.size()), "FF FF FF FF 0F 80 80 80 80 08");
    ByteStream s;
    // The view is taken after the last write, since a further append could move the array's
    // storage.
    s.data = out.data();
    s.size = static_cast<int32_t>(out.size());
    uint32_t a = 0, b = 0;
    ASSERT_TRUE(readVarint(s, &a));
    ASSERT_TRUE(readVarint(s, &b));
    EXPECT_EQ(static_cast<int32_t>(a), -1);
    EXPECT_EQ(static_cast<int32_t>(b), INT32_MIN);
    EXPECT_EQ(s.pos, 10);
}

// Zero still takes one byte, 00.
TEST(VarintWrite, AppendsAfterWhatIsThere) {
    ByteArray out;
    out.appendByte(0x39);
    writeVarint(out, 300);
    writeVarint(out, 0);
    EXPECT_EQ(toHex(out.data(), out.size()), "39 AC 02 00");
}

// Shared by both read tests. The consumed count is checked for failed reads as well, the value
// only for complete ones.
struct ReadCase {
    const char* input;
    uint32_t value;
    int32_t consumed;
    bool complete;
};

TEST(VarintRead, DecodesAndStopsWhereItMust) {
    // In a fifth byte, bit 3 lands on bit 31 and bit 4 would land on bit 32: 0x18 therefore gives
    // 0x80000000 and 0x10 gives 0. A sixth byte is left unread.
    const ReadCase cases[] = {
        {"00", 0, 1, true},
        {"7F 55", 127, 1, true},
        {"80 01", 128, 2, true},
        {"AC 02 FF", 300, 2, true},
        {"80 00", 0, 2, true},  // a longer form than needed
        {"FF FF FF FF 0F", 0xFFFFFFFFu, 5, true},
        // Of the fifth byte only the low 4 bits count.
        {"FF FF FF FF 7F", 0xFFFFFFFFu, 5, true},
        {"80 80 80 80 10", 0, 5, true},
        {"80 80 80 80 18", 0x80000000u, 5, true},
        // A fifth byte with the high bit set still ends the value.
        {"FF FF FF FF FF 01", 0xFFFFFFFFu, 5, true},
        {"80 80 80 80 80 80", 0, 5, true},
        // Cut off by the end of the view: pos stops at the end.
        {"", 0, 0, false},
        {"80", 0, 1, false},
        {"FF 7F FF", 0x3FFF, 2, true},
        {"FF FF", 0x3FFF, 2, false},
        {"81 82 83 84", 1 | (2 << 7) | (3 << 14) | (4 << 21), 4, false},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.input);
        ExactBuffer buf(hex(c.input));
        ByteStream s;
        buf.viewIn(s);
        // No case expects 12345, so a read that reports success without storing a value fails,
        // even where 0 is expected.
        uint32_t v = 12345;
        EXPECT_EQ(readVarint(s, &v), c.complete);
        // A failed read does not rewind: pos stays after the bytes it used up.
        EXPECT_EQ(s.pos, c.consumed);
        if (c.complete) {
            EXPECT_EQ(v, c.value);
        }
        EXPECT_LE(s.pos, s.size);
    }
}

// Three bytes carry 21 bits and the upper five are dropped: 80 80 04 is 4 << 14 = 0x10000, which
// leaves 0, while 80 80 01 is 0x4000 and fits.
TEST(VarintRead, ShortVarintKeepsSixteenBitsOfAtMostThreeBytes) {
    const ReadCase cases[] = {
        {"00", 0, 1, true},
        {"AC 02", 300, 2, true},
        {"FF FF 7F", 0xFFFF, 3, true},
        {"FF FF 03", 0xFFFF, 3, true},
        {"80 80 04", 0, 3, true},  // bit 16 is lost
        {"80 80 01", 0x4000, 3, true},
        // The third byte ends the value whatever its high bit says.
        {"FF FF FF 01", 0xFFFF, 3, true},
        {"80 80 80 80", 0, 3, true},
        {"", 0, 0, false},
        {"FF", 0, 1, false},
        {"FF FF", 0, 2, false},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.input);
        ExactBuffer buf(hex(c.input));
        ByteStream s;
        buf.viewIn(s);
        uint16_t v = 12345;
        EXPECT_EQ(readShortVarint(s, &v), c.complete);
        EXPECT_EQ(s.pos, c.consumed);
        if (c.complete) {
            EXPECT_EQ(v, c.value);
        }
    }
}

// AddressSanitizer cannot help here because the bytes past the view are valid memory. A read that
// ignored the size would succeed with 128, so the false result is what shows the bound is kept.
TEST(VarintRead, ViewSmallerThanTheBytesBehindItBoundsTheRead) {
    // The bytes go on, but the view ends after the first one.
    Bytes bytes = hex("80 01 02");
    for (int32_t size = 0; size <= 1; ++size) {
        SCOPED_TRACE(size);
        ByteStream s;
        s.data = bytes.data();
        s.size = size;
        uint32_t v = 0;
        uint16_t sv = 0;
        EXPECT_FALSE(readVarint(s, &v));
        EXPECT_EQ(s.pos, size);
        // The failed read left pos at the end of the view, so it is put back for the second
        // reader.
        s.pos = 0;
        EXPECT_FALSE(readShortVarint(s, &sv));
        EXPECT_EQ(s.pos, size);
    }
}

// The 80 announces another byte that never comes, so the read fails with pos at 2. Trying again at
// the end must fail too and leave pos there.
TEST(VarintRead, AtTheEndOfAViewReadsNothing) {
    ExactBuffer buf(hex("05 80"));
    ByteStream s;
    buf.viewIn(s);
    uint32_t v = 0;
    ASSERT_TRUE(readVarint(s, &v));
    EXPECT_EQ(v, 5u);
    EXPECT_FALSE(readVarint(s, &v));
    EXPECT_EQ(s.pos, 2);
    EXPECT_FALSE(readVarint(s, &v));
    EXPECT_EQ(s.pos, 2);
}

TEST(VarintRead, RoundTripsEveryLengthBoundary) {
    std::vector<uint32_t> values;
    // Takes 2^bits - 1, 2^bits and 2^bits + 1 for each width. 64-bit arithmetic lets bits = 32
    // contribute 0xFFFFFFFF, while 2^32 and 2^32 + 1 are filtered out. Small values occur more
    // than once, which does no harm.
    for (int bits = 0; bits <= 32; ++bits) {
        uint64_t p = uint64_t{1} << bits;
        for (int64_t d = -1; d <= 1; ++d) {
            // A d of -1 becomes 2^64 - 1 and the unsigned sum wraps to p - 1; p is at least 1, so
            // the lowest result is 0.
            uint64_t v = p + static_cast<uint64_t>(d);
            if (v <= 0xFFFFFFFFull) values.push_back(static_cast<uint32_t>(v));
        }
    }
    ByteArray out;
    // The values lie back to back with nothing between them, so one wrong length would shift every
    // read after it.
    for (uint32_t v : values) writeVarint(out, v);
    ByteStream s;
    s.data = out.data();
    s.size = static_cast<int32_t>(out.size());
    for (uint32_t v : values) {
        uint32_t got = 0;
        int32_t before = s.pos;
        ASSERT_TRUE(readVarint(s, &got));
        EXPECT_EQ(got, v);
        EXPECT_EQ(s.pos - before, varintLength(v));
    }
    EXPECT_EQ(s.pos, s.size);
}

// The same stream is used both ways: without data it counts as writing and pos is ignored, and
// once data is set the ten buffered bytes no longer matter.
TEST(ByteStreamView, TellIsPosWhileReadingAndBufferLengthWhileWriting) {
    ByteStream s;
    for (int i = 0; i < 10; ++i) s.buffer.appendByte(static_cast<uint8_t>(i));
    s.pos = 3;
    EXPECT_EQ(tell(s), 10);
    uint8_t bytes[4] = {1, 2, 3, 4};
    s.data = bytes;
    s.size = 4;
    EXPECT_EQ(tell(s), 3);
}

TEST(ByteStreamView, ViewRemainderStartsAtTheSourcePositionAndKeepsItsBuffer) {
    uint8_t bytes[6] = {10, 11, 12, 13, 14, 15};
    ByteStream source;
    source.data = bytes;
    source.size = 6;
    source.pos = 2;
    ByteStream view;
    view.buffer.appendByte(0xEE);
    // A stale position, which viewRemainder must reset to 0.
    view.pos = 9;
    viewRemainder(view, source);
    EXPECT_EQ(view.data, bytes + 2);
    EXPECT_EQ(view.size, 4);
    EXPECT_EQ(view.pos, 0);
    EXPECT_EQ(view.buffer.size(), 1u);
    EXPECT_EQ(source.pos, 2);
    // Narrowing keeps the view inside what it had.
    view.pos = 1;
    // Narrowing starts at the current position, not at the start of the view: from pos 1, two of
    // the three remaining bytes are kept and pos returns to 0.
    narrowView(view, 2);
    EXPECT_EQ(view.data, bytes + 3);
    EXPECT_EQ(view.size, 2);
    EXPECT_EQ(view.pos, 0);
}

TEST(ByteStreamView, FixedWidthValuesAreLittleEndian) {
    uint8_t b[4] = {};
    storeU32(b, 0x11223344u);
    EXPECT_EQ(toHex(b, 4), "44 33 22 11");
    EXPECT_EQ(loadU32(b), 0x11223344u);
    // Only the first two bytes are compared, as a 16-bit store covers no more.
    storeU16(b, 0xA1B2);
    EXPECT_EQ(toHex(b, 2), "B2 A1");
    EXPECT_EQ(loadU16(b), 0xA1B2);
    // With all bits set, the results must come back unsigned: 0xFFFF as 65535, not -1.
    uint8_t high[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(loadU32(high), 0xFFFFFFFFu);
    EXPECT_EQ(loadU16(high), 0xFFFF);
}

}  // namespace
}  // namespace orvel
