// Every variant of the stroke conversions that this machine runs gives the
// portable variant's bytes and float bits: on every 16-bit code and pressure
// byte, on floats at the edges of every code and of the 32-bit range, on
// infinities, NaNs, zeros and subnormals, and on every run length around the
// variants' steps (their tails and overlapping last steps). Nothing is
// written past the run, or past the slack for the encoders given one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "strokes/stroke_codec.h"

namespace {

using orvel::StrokeCodec;

constexpr uint8_t kCanaryByte = 0xA5;
constexpr size_t kCanary = 64;  // bytes of canary after every output

float floatOfBits(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

std::vector<const StrokeCodec*> runnableVariants() {
    size_t count = 0;
    const StrokeCodec* all = orvel::strokeCodecVariants(&count);
    std::vector<const StrokeCodec*> out;
    for (size_t k = 0; k < count; ++k) {
        if (all[k].runnable()) out.push_back(&all[k]);
    }
    return out;
}

const StrokeCodec& portable() {
    size_t count = 0;
    return orvel::strokeCodecVariants(&count)[0];
}

// The public functions, as the library calls them.
const StrokeCodec kDispatched = {
    "dispatched",
    [] { return true; },
    orvel::encodePoints,
    orvel::decodePoints,
    orvel::encodePressure,
    orvel::decodePressure,
    orvel::encodePointsWithSlack,
    orvel::encodePressureWithSlack,
    [](const uint8_t* in, size_t n, float* xy) { orvel::chosenStrokeCodec().decodeShortPoints(in, n, xy); },
    [](const uint8_t* in, size_t n, float* values) {
        orvel::chosenStrokeCodec().decodeShortPressure(in, n, values);
    },
};

// Floats that meet every edge of the encoders: each coordinate code and its
// neighbours, the ends of the 32-bit range after scaling, the pressure steps
// and the full-pressure threshold, and the special values; then random bits.
std::vector<float> trickyFloats() {
    std::vector<float> v;
    auto withNeighbours = [&v](float f) {
        v.push_back(f);
        v.push_back(std::nextafter(f, std::numeric_limits<float>::infinity()));
        v.push_back(std::nextafter(f, -std::numeric_limits<float>::infinity()));
    };
    for (int k = -70000; k <= 70000; ++k) withNeighbours(static_cast<float>(k) / 16.0f);
    for (int k = -4; k <= 260; ++k) withNeighbours(static_cast<float>(k) / 256.0f);
    const float edges[] = {
        134217728.0f,
        -134217728.0f,  // 2^27: 2^31 once scaled by 16
        8388608.0f,
        -8388608.0f,  // 2^23: 2^31 once scaled by 256
        0.996f,
        1.0f,
        4096.0f,
        -4096.0f,
        std::numeric_limits<float>::max(),
        -std::numeric_limits<float>::max(),
        std::numeric_limits<float>::min(),
        -std::numeric_limits<float>::min(),
    };
    for (float f : edges) withNeighbours(f);
    const uint32_t specials[] = {
        0x00000000u, 0x80000000u,                                                      // zeros
        0x00000001u, 0x807FFFFFu, 0x00400000u,                                         // subnormals
        0x7F800000u, 0xFF800000u,                                                      // infinities
        0x7FC00000u, 0xFFC00000u, 0x7F800001u, 0x7FBFFFFFu, 0xFFFFFFFFu, 0x7FFFFFFFu,  // NaNs
    };
    for (uint32_t bits : specials) v.push_back(floatOfBits(bits));
    std::mt19937 rng(19);
    for (int k = 0; k < 200000; ++k) v.push_back(floatOfBits(static_cast<uint32_t>(rng())));
    return v;
}

// Runs of every length around the variants' steps, then one long run.
std::vector<size_t> runLengths(size_t longest) {
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 40; ++n) lengths.push_back(n);
    lengths.push_back(63);
    lengths.push_back(64);
    lengths.push_back(65);
    lengths.push_back(longest);
    return lengths;
}

// Output of `bytes` bytes, then `slack` bytes the encoder may overwrite, then
// a canary; checks the canary afterwards.
struct Guarded {
    explicit Guarded(size_t bytes, size_t slack = 0)
        : storage(bytes + slack + kCanary, kCanaryByte), size(bytes), slack(slack) {}
    uint8_t* data() { return storage.data(); }
    bool canaryIntact() const {
        for (size_t k = size + slack; k < storage.size(); ++k) {
            if (storage[k] != kCanaryByte) return false;
        }
        return true;
    }
    std::vector<uint8_t> bytes() const {
        return std::vector<uint8_t>(storage.begin(), storage.begin() + size);
    }
    std::vector<uint8_t> storage;
    size_t size;
    size_t slack;
};

// Decodes and compares with the portable variant, bit for bit.
template <typename Decode>
void expectSameDecode(const std::vector<uint8_t>& in, size_t n, size_t floatsPerValue, Decode decodeOf) {
    Guarded want(4 * floatsPerValue * n);
    decodeOf(portable())(in.data(), n, reinterpret_cast<float*>(want.data()));
    for (const StrokeCodec* variant : runnableVariants()) {
        for (const StrokeCodec* c : {variant, &kDispatched}) {
            SCOPED_TRACE(c->name);
            Guarded got(4 * floatsPerValue * n);
            auto decode = decodeOf(*c);
            decode(in.data(), n, reinterpret_cast<float*>(got.data()));
            ASSERT_EQ(got.bytes(), want.bytes()) << "n = " << n;
            ASSERT_TRUE(got.canaryIntact()) << "n = " << n;
        }
    }
}

// Encodes with every variant, without slack and with it (the slack
// encoders), and compares with the portable variant byte for byte.
template <typename Encode, typename EncodeWithSlack>
void expectSameEncode(const float* in, size_t n, size_t bytesPerValue, Encode encodeOf,
                      EncodeWithSlack encodeWithSlackOf) {
    Guarded want(bytesPerValue * n);
    encodeOf(portable())(in, n, want.data());
    for (const StrokeCodec* variant : runnableVariants()) {
        for (const StrokeCodec* c : {variant, &kDispatched}) {
            SCOPED_TRACE(c->name);
            Guarded got(bytesPerValue * n);
            auto encode = encodeOf(*c);
            encode(in, n, got.data());
            ASSERT_EQ(got.bytes(), want.bytes()) << "n = " << n;
            ASSERT_TRUE(got.canaryIntact()) << "n = " << n;
            Guarded slack(bytesPerValue * n, orvel::kEncodeSlack);
            auto encodeWithSlack = encodeWithSlackOf(*c);
            encodeWithSlack(in, n, slack.data());
            ASSERT_EQ(slack.bytes(), want.bytes()) << "n = " << n << ", with slack";
            ASSERT_TRUE(slack.canaryIntact()) << "n = " << n << ", with slack";
        }
    }
}

TEST(StrokeCodecVariants, ThePortableVariantComesFirstAndRunsEverywhere) {
    size_t count = 0;
    const StrokeCodec* all = orvel::strokeCodecVariants(&count);
    ASSERT_GE(count, 1u);
    EXPECT_STREQ(all[0].name, "portable");
    EXPECT_TRUE(all[0].runnable());
    EXPECT_TRUE(orvel::chosenStrokeCodec().runnable());
    for (size_t k = 0; k < count; ++k)
        std::printf("stroke codec variant %s: %s\n", all[k].name,
                    all[k].runnable() ? "runs here" : "not runnable here");
}

TEST(StrokeCodecVariants, DecodePointsAgreesOnEveryCodeAndLength) {
    // Point k has x code k and y code 65535 - k: every code in both blocks.
    const size_t points = 65536;
    std::vector<uint8_t> in(4 * points);
    for (size_t k = 0; k < points; ++k) {
        uint16_t x = static_cast<uint16_t>(k);
        uint16_t y = static_cast<uint16_t>(65535 - k);
        std::memcpy(&in[2 * k], &x, 2);  // the tests run on little-endian targets
        std::memcpy(&in[2 * points + 2 * k], &y, 2);
    }
    auto decodeOf = [](const StrokeCodec& c) { return c.decodePoints; };
    expectSameDecode(in, points, 2, decodeOf);
    // Shorter runs take their blocks from the start of the same bytes.
    for (size_t n : runLengths(1000)) {
        std::vector<uint8_t> run(in.begin() + 1000, in.begin() + 1000 + 4 * n);
        expectSameDecode(run, n, 2, decodeOf);
    }
    // And the values are the codes in sixteenths.
    std::vector<float> xy(2 * points);
    orvel::decodePoints(in.data(), points, xy.data());
    for (size_t k = 0; k < points; k += 4097) {
        EXPECT_EQ(xy[2 * k], static_cast<float>(k) / 16.0f);
        EXPECT_EQ(xy[2 * k + 1], static_cast<float>(65535 - k) / 16.0f);
    }
}

TEST(StrokeCodecVariants, DecodePressureAgreesOnEveryByteAndLength) {
    std::vector<uint8_t> in(4096);
    for (size_t k = 0; k < in.size(); ++k) in[k] = static_cast<uint8_t>(k * 7 + k / 256);
    auto decodeOf = [](const StrokeCodec& c) { return c.decodePressure; };
    expectSameDecode(in, in.size(), 1, decodeOf);
    for (size_t n : runLengths(777)) {
        std::vector<uint8_t> run(in.begin() + 300, in.begin() + 300 + n);
        expectSameDecode(run, n, 1, decodeOf);
    }
}

TEST(StrokeCodecVariants, EncodePointsAgreesOnTrickyFloats) {
    std::vector<float> values = trickyFloats();
    if (values.size() % 2 != 0) values.push_back(0.0f);
    auto encodeOf = [](const StrokeCodec& c) { return c.encodePoints; };
    auto withSlackOf = [](const StrokeCodec& c) { return c.encodePointsWithSlack; };
    expectSameEncode(values.data(), values.size() / 2, 4, encodeOf, withSlackOf);
    // Every value once as an x and once as a y, in runs of every short length.
    for (size_t n : runLengths(501)) {
        for (size_t start = 0; start + 2 * n + 1 <= values.size(); start += 2 * n + 4099) {
            expectSameEncode(values.data() + start, n, 4, encodeOf, withSlackOf);
            expectSameEncode(values.data() + start + 1, n, 4, encodeOf, withSlackOf);
        }
    }
}

TEST(StrokeCodecVariants, EncodePressureAgreesOnTrickyFloats) {
    std::vector<float> values = trickyFloats();
    auto encodeOf = [](const StrokeCodec& c) { return c.encodePressure; };
    auto withSlackOf = [](const StrokeCodec& c) { return c.encodePressureWithSlack; };
    expectSameEncode(values.data(), values.size(), 1, encodeOf, withSlackOf);
    for (size_t n : runLengths(333)) {
        for (size_t start = 0; start + n <= values.size(); start += n + 8191) {
            expectSameEncode(values.data() + start, n, 1, encodeOf, withSlackOf);
        }
    }
}

}  // namespace

// The short decoders read whole vectors past a run's end, within the reach
// they are given, and store only the run's floats: each input here ends
// exactly where its reach does (the sanitizer build catches a read past it),
// and the Within functions agree with the plain decoders whether the reach is
// there or one byte short of it.
TEST(StrokeCodecVariants, ShortDecodersAgreeWithinTheirReach) {
    std::mt19937 rng(7);
    for (size_t n = 0; n < orvel::kShortDecodeRun; ++n) {
        SCOPED_TRACE(n);
        std::vector<uint8_t> points(2 * n + orvel::kShortPointsReach);
        std::vector<uint8_t> pressure(orvel::kShortPressureReach);
        for (uint8_t& b : points) b = static_cast<uint8_t>(rng());
        for (uint8_t& b : pressure) b = static_cast<uint8_t>(rng());
        Guarded wantXy(8 * n);
        Guarded wantZ(4 * n);
        portable().decodePoints(points.data(), n, reinterpret_cast<float*>(wantXy.data()));
        portable().decodePressure(pressure.data(), n, reinterpret_cast<float*>(wantZ.data()));
        std::vector<const StrokeCodec*> codecs = runnableVariants();
        codecs.push_back(&kDispatched);
        for (const StrokeCodec* c : codecs) {
            SCOPED_TRACE(c->name);
            Guarded xy(8 * n);
            Guarded z(4 * n);
            c->decodeShortPoints(points.data(), n, reinterpret_cast<float*>(xy.data()));
            c->decodeShortPressure(pressure.data(), n, reinterpret_cast<float*>(z.data()));
            EXPECT_EQ(xy.bytes(), wantXy.bytes());
            EXPECT_EQ(z.bytes(), wantZ.bytes());
            EXPECT_TRUE(xy.canaryIntact());
            EXPECT_TRUE(z.canaryIntact());
        }
        for (size_t shortBy : {0, 1}) {
            Guarded xy(8 * n);
            Guarded z(4 * n);
            orvel::decodePointsWithin(points.data(), n, reinterpret_cast<float*>(xy.data()),
                                      points.data() + points.size() - shortBy);
            orvel::decodePressureWithin(pressure.data(), n, reinterpret_cast<float*>(z.data()),
                                        pressure.data() + pressure.size() - shortBy);
            EXPECT_EQ(xy.bytes(), wantXy.bytes()) << "reach short by " << shortBy;
            EXPECT_EQ(z.bytes(), wantZ.bytes()) << "reach short by " << shortBy;
            EXPECT_TRUE(xy.canaryIntact() && z.canaryIntact());
        }
    }
}
