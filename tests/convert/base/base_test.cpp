// convert/base: the filter of the library's lines, the pools beside a
// document, the deep-stack runner, the floats' shortest text.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/base.h"
#include "base/float_chars.h"

namespace ot {
namespace {

TEST(LibraryLines, OnlyTheLinesOfAFailureAreKept) {
    struct Case {
        const char* lines;
        const char* kept;
    };
    const Case cases[] = {
        {"", ""},
        {"handContext reset\nstart parse...\nparse data successful\n", ""},
        {"\n####malloc PullParser\n\nverbs count=3\n", ""},
        {"start parse...\ntag=12, position=1f\nerror when parse data\n",
         "tag=12, position=1f; error when parse data"},
        // The serializer's section sizes come without a line break: they are
        // cut off, and what the library printed after them is kept.
        {"global : 0x10, local : 0x2chandContext reset\n", ""},
        {"global : 0x10, local : 0x2cTAG:0x38, not written: taken over by a later open\n",
         "TAG:0x38, not written: taken over by a later open"},
        {"global : 0x0, local : 0x0", ""},
        {"a\n\nb", "a; b"},
    };
    for (const Case& c : cases) EXPECT_EQ(diagnosticLines(c.lines), c.kept) << c.lines;
}

TEST(PoolPath, TheFileGivenElseARegularFileBesideTheDocument) {
    char dir[] = "/tmp/orvel-pool-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string doc = std::string(dir) + "/a.orvel";
    std::FILE* f = std::fopen((doc + ".images").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    ASSERT_EQ(mkdir((doc + ".texts").c_str(), 0700), 0);  // a folder is no pool

    EXPECT_EQ(poolPath(doc, "", ".images"), doc + ".images");
    EXPECT_EQ(poolPath(doc, "given", ".images"), "given");
    EXPECT_EQ(poolPath(doc, "", ".texts"), "");
    EXPECT_EQ(poolPath("-", "", ".images"), "");
    EXPECT_EQ(poolPath(std::string(dir) + "/b.orvel", "", ".images"), "");

    std::remove((doc + ".images").c_str());
    rmdir((doc + ".texts").c_str());
    rmdir(dir);
}

// Deeper than a default 8 MiB stack holds.
int depth(int n) {
    volatile char frame[512];
    frame[0] = char(n);
    return n == 0 ? frame[0] : depth(n - 1) + 1;
}

TEST(DeepStack, RunsDeepRecursionAndHandsBackItsException) {
    int got = 0;
    runOnDeepStack([&] { got = depth(100000); });
    EXPECT_EQ(got, 100000);
    EXPECT_THROW(runOnDeepStack([] { throw std::runtime_error("from the deep stack"); }), std::runtime_error);
}

std::string toCharsText(float f) {
    char buf[64];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, f).ptr);
}

std::string searchText(float f) {
    char buf[kFloatCharsRoom];
    return std::string(buf, putShortestFloatBySearch(buf, f));
}

float floatOfBits(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// The bit patterns from `first` on, `stride` apart, whose search text differs
// from std::to_chars's (NaNs aside), in `threads` threads; the first few kept.
std::vector<uint32_t> differingBits(uint64_t first, uint64_t stride, unsigned threads) {
    std::vector<std::vector<uint32_t>> found(threads);
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (uint64_t b = first + t * stride; b <= 0xFFFFFFFFu; b += threads * stride) {
                float f = floatOfBits(static_cast<uint32_t>(b));
                if (std::isnan(f) || searchText(f) == toCharsText(f)) continue;
                if (found[t].size() < 10) found[t].push_back(static_cast<uint32_t>(b));
            }
        });
    }
    for (std::thread& w : workers) w.join();
    std::vector<uint32_t> all;
    for (const auto& f : found) all.insert(all.end(), f.begin(), f.end());
    return all;
}

TEST(FloatChars, TheSearchGivesToCharsShortestText) {
    // Where std::to_chars is missing (WebAssembly) the search stands in for it:
    // the same text for every edge and for random bit patterns.
    std::vector<float> cases = {0.0f,
                                -0.0f,
                                1.0f,
                                -1.5f,
                                0.1f,
                                100.0f,
                                1e10f,
                                123456790.0f,
                                1e-45f,
                                std::numeric_limits<float>::min(),
                                std::numeric_limits<float>::max(),
                                std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity(),
                                1e15f,
                                1e16f,
                                1e17f,
                                9.999999e-5f,
                                1e-4f,
                                1e-5f,
                                4096.0f,
                                0.0625f,
                                3.0f / 7};
    for (int e = -45; e <= 38; ++e) cases.push_back(std::pow(10.0f, static_cast<float>(e)));
    std::mt19937 rng(28);
    for (int k = 0; k < 200000; ++k) {
        float f = floatOfBits(rng());
        if (!std::isnan(f)) cases.push_back(f);
    }
    for (float f : cases) ASSERT_EQ(searchText(f), toCharsText(f)) << "bits " << std::hex << floatBits(f);
    EXPECT_EQ(searchText(std::nanf("")), "nan");
    EXPECT_EQ(searchText(-std::nanf("")), "-nan");
}

TEST(FloatChars, TheShortestTextJustAbovePowersOfTwo) {
    // Above a power of two the floats below lie twice as close as those
    // above: the shortest text there may not be the correctly rounded one
    // (-2^90 is -1.2379401e+27, not -1.23794004e+27).
    EXPECT_EQ(searchText(floatOfBits(0xEC800000u)), "-1.2379401e+27");
    EXPECT_EQ(searchText(std::ldexp(1.0f, 87)), toCharsText(std::ldexp(1.0f, 87)));
    EXPECT_EQ(searchText(std::ldexp(1.0f, -96)), toCharsText(std::ldexp(1.0f, -96)));
    // Every power of two of either sign and its 64 neighbours each way.
    for (uint32_t sign : {0u, 0x80000000u}) {
        for (uint32_t exponent = 0; exponent < 255; ++exponent) {
            uint32_t power = sign | exponent << 23;
            for (int k = -64; k <= 64; ++k) {
                uint32_t bits = power + static_cast<uint32_t>(k);
                if ((bits & 0x7FFFFFFFu) >= 0x7F800000u || (power == sign && k < 0)) continue;
                float f = floatOfBits(bits);
                ASSERT_EQ(searchText(f), toCharsText(f)) << "bits " << std::hex << bits;
            }
        }
    }
}

TEST(FloatChars, TheSearchMatchesToCharsOnAStridedSample) {
    // One bit pattern in 4099 (a prime: every exponent and every low-bit
    // residue comes by); the whole sweep is FloatCharsSweep below.
    EXPECT_EQ(differingBits(0, 4099, 4), std::vector<uint32_t>{});
}

// Every one of the 2^32 bit patterns, in ORVEL_FLOAT_SWEEP threads (make
// test-float-sweep; a few minutes on four cores). Skipped unless that is set.
TEST(FloatCharsSweep, EveryBitPattern) {
    const char* threads = std::getenv("ORVEL_FLOAT_SWEEP");
    if (!threads || std::atoi(threads) < 1) GTEST_SKIP() << "set ORVEL_FLOAT_SWEEP=THREADS to run it";
    EXPECT_EQ(differingBits(0, 1, static_cast<unsigned>(std::atoi(threads))), std::vector<uint32_t>{});
}

TEST(FloatChars, FixedDecimals) {
    char buf[kFixedCharsRoom];
    EXPECT_EQ(std::string(buf, putFixed(buf, 2.0005, 3)), "2.001");  // 2.0005 lies above the tie
    EXPECT_EQ(std::string(buf, putFixed(buf, -1.25, 3)), "-1.250");
    EXPECT_EQ(std::string(buf, putFixed(buf, 1e300, 3)).size(), 305u);
}

// The exact text of putThreeDecimals: %.3f, trailing zeros and point dropped, "-0" as "0".
std::string threeDecimals(double v) {
    char buf[kFixedCharsRoom];
    std::string t(buf, putFixed(buf, std::isfinite(v) ? v : 0, 3));
    while (t.back() == '0') t.pop_back();
    if (t.back() == '.') t.pop_back();
    return t == "-0" ? "0" : t;
}

TEST(OutputBuffer, ThreeDecimalsAreTheExactRoundingFastOrNot) {
    std::vector<double> values = {0,      -0.0,    0.0004,       -0.0004, 0.0005,   -0.0005,
                                  0.0625, -0.0625, 2.0005,       1.0015,  123.4565, 4095.9375,
                                  -1.25,  1e-9,    1999999.9995, 2e6,     -2e6,     3e9,
                                  1e300,  NAN,     INFINITY,     0.1,     0.7,      1234.5675};
    std::mt19937_64 rng(9);
    for (int i = 0; i < 200000; ++i) {
        int64_t k = int64_t(rng() % 8000000) - 4000000;
        values.push_back(double(k) / 1000 + (double(rng() % 2001) - 1000) * 1e-9);  // near every thousandth
        values.push_back(double(k) / 16);
        values.push_back(std::ldexp(double(rng() >> 11), -int(rng() % 60)) * (rng() % 2 ? 1 : -1));
    }
    OutputBuffer o;
    for (double v : values) {
        o.putThreeDecimals(v);
        o.put(' ');
    }
    std::string want;
    for (double v : values) want += threeDecimals(v) + " ";
    ASSERT_EQ(o.text().size(), want.size());
    EXPECT_TRUE(o.text() == want);
}

}  // namespace
}  // namespace ot
