// convert/base: the filter of the library's lines, the pools beside a
// document, the deep-stack runner, the floats' shortest text.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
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

TEST(FloatChars, TheSearchGivesToCharsShortestText) {
    // Where std::to_chars is missing (WebAssembly) the search stands in for it:
    // the same text for every edge and for random bit patterns.
    auto want = [](float f) {
        char buf[64];
        return std::string(buf, std::to_chars(buf, buf + sizeof buf, f).ptr);
    };
    auto got = [](float f) {
        char buf[kFloatCharsRoom];
        return std::string(buf, putShortestFloatBySearch(buf, f));
    };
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
        uint32_t bits = rng();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        if (!std::isnan(f)) cases.push_back(f);
    }
    for (float f : cases) ASSERT_EQ(got(f), want(f)) << "bits " << std::hex << floatBits(f);
    char buf[kFloatCharsRoom];
    EXPECT_EQ(std::string(buf, putShortestFloatBySearch(buf, std::nanf(""))), "nan");
    EXPECT_EQ(std::string(buf, putShortestFloatBySearch(buf, -std::nanf(""))), "-nan");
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
