// Filling the size gaps of nested records: the move within the buffer gives
// the bytes the copy gives, wherever the filled bytes start (before, at or
// beyond the first gap's savings, so that stretches move towards the front,
// towards the end, or both).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "codec/prefix_gaps.h"
#include "support/test_support.h"

namespace orvel {
namespace {

using orvel_test::toHex;

// Writes random nested records into out: payload bytes and containers whose
// sizes take one to three varint bytes.
void writeRecords(ByteArray& out, PrefixGaps& gaps, std::mt19937& random, int depth) {
    int records = static_cast<int>(random() % 4);
    for (int r = 0; r < records; ++r) {
        size_t run = random() % 3 == 0 ? random() % 300 : random() % 6;
        if (random() % 40 == 0) run = 16384 + random() % 50;  // a three-byte size
        uint8_t* bytes = out.extend(run);
        for (size_t k = 0; k < run; ++k) bytes[k] = static_cast<uint8_t>(k * 131 + run);
        if (depth == 0 || random() % 3 == 0) continue;
        size_t gap = gaps.open(out, static_cast<uint8_t>(0x39 + depth));
        writeRecords(out, gaps, random, depth - 1);
        size_t size = gaps.payloadSize(out, gap);
        if (size == 0) {
            gaps.dropLast(out);
        } else {
            gaps.close(gap, static_cast<uint32_t>(size));
        }
    }
}

TEST(PrefixGaps, FillingInPlaceGivesTheCopysBytesWhereverTheyStart) {
    std::mt19937 random(19);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        ByteArray out;
        PrefixGaps gaps;
        writeRecords(out, gaps, random, 4);
        size_t n = out.size();
        size_t filled = gaps.filledLength(n);
        std::vector<uint8_t> expected(filled);
        gaps.copyFilled(out.data(), n, expected.data());
        size_t saved = n - filled;
        for (size_t to : {size_t{0}, size_t{1}, saved / 2, saved, saved + 1, saved + 300}) {
            std::vector<uint8_t> buf(std::max(n, to + filled) + 8, 0xEE);
            std::copy(out.data(), out.data() + n, buf.begin());
            gaps.fillInPlace(buf.data(), n, to);
            ASSERT_TRUE(
                std::equal(expected.begin(), expected.end(), buf.begin() + static_cast<std::ptrdiff_t>(to)))
                << "to " << to << ", saved " << saved;
            // Nothing is written past the filled bytes or the original ones.
            auto untouched = buf.begin() + static_cast<std::ptrdiff_t>(std::max(n, to + filled));
            ASSERT_TRUE(std::all_of(untouched, buf.end(), [](uint8_t b) { return b == 0xEE; }));
        }
    }
}

TEST(PrefixGaps, FillingInPlaceStopsAtTheGivenLength) {
    // Two closed records, then an open one whose gap lies past n.
    ByteArray out;
    PrefixGaps gaps;
    for (uint8_t tag : {0x39, 0x3A}) {
        size_t gap = gaps.open(out, tag);
        out.appendByte(0x60);
        out.appendByte(tag);
        gaps.close(gap, 2);
    }
    size_t n = out.size();
    gaps.open(out, 0x3B);
    out.appendByte(0x61);
    std::vector<uint8_t> buf(out.data(), out.data() + out.size());
    buf.resize(buf.size() + 4);
    gaps.fillInPlace(buf.data(), n, 2);
    EXPECT_EQ(toHex(std::vector<uint8_t>(buf.begin() + 2, buf.begin() + 10)), "39 02 60 39 3A 02 60 3A");
    EXPECT_EQ(gaps.filledLength(n), 8u);
}

}  // namespace
}  // namespace orvel
