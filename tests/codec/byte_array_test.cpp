// The growable byte array: the one-and-a-half growth rule, exact reserve,
// and the length limit.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "codec/byte_array.h"
#include "support/test_support.h"

namespace orvel {
namespace {

using orvel_test::toHex;

// An array whose capacity is exactly `capacity` and whose length is `length`.
void fill(ByteArray& a, size_t capacity, size_t length) {
    a.reserve(capacity);
    for (size_t i = 0; i < length; ++i) a.appendByte(static_cast<uint8_t>(i));
    ASSERT_EQ(a.capacity(), capacity);
    ASSERT_EQ(a.size(), length);
}

struct GrowthCase {
    size_t capacity;
    size_t length;
    size_t appended;
    size_t expectedCapacity;
};

TEST(ByteArrayGrowth, GrowsByHalfOrToWhatIsNeeded) {
    const GrowthCase cases[] = {
        {0, 0, 1, 1},        // empty: exactly what is needed
        {1, 1, 1, 2},        // 1 + 0 is less than needed
        {2, 2, 1, 3},        // 2 + 1
        {10, 10, 1, 15},     // 10 + 5
        {10, 9, 1, 10},      // fits: no growth
        {10, 10, 3, 15},     // within the half
        {10, 10, 6, 16},     // more than half: what is needed
        {10, 4, 20, 24},     // more than half: what is needed
        {100, 100, 1, 150},  // 100 + 50
        {101, 101, 1, 151},  // half rounded down
    };
    for (const GrowthCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.capacity << "/" << c.length << " + " << c.appended);
        ByteArray single;
        fill(single, c.capacity, c.length);
        if (c.appended == 1) {
            single.appendByte(0xAB);
        } else {
            std::string bytes(c.appended, '\x5A');
            single.appendBytes(bytes.data(), bytes.size());
        }
        EXPECT_EQ(single.capacity(), c.expectedCapacity);
        EXPECT_EQ(single.size(), c.length + c.appended);
    }
}

TEST(ByteArrayGrowth, KeepsContentsInOrderAcrossGrowths) {
    ByteArray a;
    for (int i = 0; i < 1000; ++i) a.appendByte(static_cast<uint8_t>(i * 7));
    ASSERT_EQ(a.size(), 1000u);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(a.data()[i], static_cast<uint8_t>(i * 7)) << i;
    // The capacity followed the rule from 1: 1, 2, 3, 4, 6, 9, 13, ...
    size_t c = 1;
    while (c < 1000) c = c + c / 2 > c + 1 ? c + c / 2 : c + 1;
    EXPECT_EQ(a.capacity(), c);
}

TEST(ByteArrayReserve, AllocatesExactlyAndNeverShrinks) {
    ByteArray a;
    a.reserve(37);
    EXPECT_EQ(a.capacity(), 37u);
    EXPECT_EQ(a.size(), 0u);
    a.appendBytes("abc", 3);
    a.reserve(10);
    EXPECT_EQ(a.capacity(), 37u);
    a.reserve(38);
    EXPECT_EQ(a.capacity(), 38u);
    EXPECT_EQ(toHex(a.data(), a.size()), "61 62 63");
    a.reserve(0);
    EXPECT_EQ(a.capacity(), 38u);
}

TEST(ByteArrayEdit, AppendsResizesClearsAndReleases) {
    ByteArray a;
    a.appendBytes(nullptr, 0);
    EXPECT_EQ(a.size(), 0u);
    EXPECT_EQ(a.capacity(), 0u);
    EXPECT_EQ(a.data(), nullptr);

    a.appendBytes("\x01\x02", 2);
    const uint8_t* before = a.data();
    size_t capacity = a.capacity();
    a.appendBytes(nullptr, 0);
    EXPECT_EQ(a.data(), before);
    EXPECT_EQ(a.capacity(), capacity);
    EXPECT_EQ(toHex(a.data(), a.size()), "01 02");

    ByteArray other;
    other.appendBytes("\x03\x04\x05", 3);
    a.appendRange(other);
    ByteArray empty;
    a.appendRange(empty);
    EXPECT_EQ(toHex(a.data(), a.size()), "01 02 03 04 05");

    uint8_t* tail = a.extend(2);
    EXPECT_EQ(tail, a.data() + 5);
    tail[0] = 6;
    tail[1] = 7;
    EXPECT_EQ(toHex(a.data(), a.size()), "01 02 03 04 05 06 07");

    a.resize(3);
    EXPECT_EQ(toHex(a.data(), a.size()), "01 02 03");
    a.resize(5);
    EXPECT_EQ(toHex(a.data(), a.size()), "01 02 03 00 00");  // lengthened with zeros, not the old bytes

    capacity = a.capacity();
    a.clear();
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(a.capacity(), capacity);

    a.release();
    EXPECT_EQ(a.size(), 0u);
    EXPECT_EQ(a.capacity(), 0u);
    EXPECT_EQ(a.data(), nullptr);
    a.appendByte(9);
    EXPECT_EQ(toHex(a.data(), a.size()), "09");
}

struct TooLongCase {
    size_t length;
    size_t appended;
};

TEST(ByteArrayLimit, AnAppendPastTheLongestLengthFailsAndKeepsTheContents) {
    // Counts whose sum with the length would wrap around as well as counts
    // that merely exceed the limit.
    const size_t kMax = static_cast<size_t>(ByteArray::kMaxLength);
    const TooLongCase cases[] = {
        {1, SIZE_MAX},      // the sum wraps to 0
        {2, SIZE_MAX - 1},  // the sum wraps to 0
        {3, SIZE_MAX - 2},  // the sum wraps to 0
        {1, kMax},          // one past the limit
        {5, kMax - 3},      // two past the limit
    };
    for (const TooLongCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " + " << c.appended);
        ByteArray a;
        for (size_t i = 0; i < c.length; ++i) a.appendByte(static_cast<uint8_t>(0x10 + i));
        std::string before = toHex(a.data(), a.size());
        try {
            a.appendBytes(a.data(), c.appended);
            ADD_FAILURE() << "no length error";
        } catch (const std::length_error& e) {
            EXPECT_STREQ(e.what(), "vector<T> too long");
        }
        EXPECT_EQ(toHex(a.data(), a.size()), before);
        EXPECT_THROW(a.extend(c.appended), std::length_error);
        EXPECT_EQ(a.size(), c.length);
    }
}

TEST(ByteArrayLimit, ReserveAndResizePastTheLongestLengthFail) {
    if (sizeof(size_t) <= 4) GTEST_SKIP() << "every size_t is within the limit";
    ByteArray a;
    a.appendByte(1);
    const size_t tooLong = static_cast<size_t>(ByteArray::kMaxLength) + 1;
    EXPECT_THROW(a.reserve(tooLong), std::length_error);
    EXPECT_THROW(a.resize(tooLong), std::length_error);
    EXPECT_EQ(a.size(), 1u);
    EXPECT_EQ(a.data()[0], 1);
}

}  // namespace
}  // namespace orvel
