// Random tracks and outlines inside containers, written and read back: every
// decoded value must be what the fixed-point rules make of the value written.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "strokes/stroke_fixtures.h"

namespace {

using stroke_test::ReadEvent;
using stroke_test::Stroke;

// The coordinate read back for x: the low 16 bits of trunc(x * 16) as an
// unsigned code, in sixteenths; a product outside the 32-bit range, or NaN, is 0.
float expectedCoordinate(float x) {
    // Working in double keeps the product exact: a float times 16 needs no rounding there, and
    // even the largest float stays finite.
    double product = static_cast<double>(x) * 16.0;
    // The range test is negated so that NaN, which fails both comparisons, also returns 0. The
    // lower bound lies one below the smallest 32-bit integer because a product between the two
    // still truncates into range.
    if (!(product > -2147483649.0 && product < 2147483648.0)) return 0.0f;
    int64_t truncated = static_cast<int64_t>(std::trunc(product));
    // Going through uint64_t makes a negative value wrap modulo 2^16: -1.0 gives -16, whose low
    // bits are 0xFFF0 or 65520, and that reads back as 4095.0.
    uint16_t code = static_cast<uint16_t>(static_cast<uint64_t>(truncated) & 0xFFFF);
    return static_cast<float>(code) * 0.0625f;
}

// The pressure read back for v: 255 from 0.996 up, 0 at or below 0 (and for
// NaN), else trunc(v * 256); in 256ths.
float expectedPressure(float v) {
    int code;
    // This case must come first: 1.0 times 256 would give 256, one more than a byte can hold. NaN
    // fails this comparison and the next, so it ends at 0.
    if (v >= 0.996f) {
        code = 255;
    } else if (v > 0.0f) {
        code = static_cast<int>(std::trunc(static_cast<double>(v) * 256.0));
    } else {
        code = 0;
    }
    return static_cast<float>(code) / 256.0f;
}

// Makes random strokes that lean towards the edges of the fixed-point rules. All draws come from
// one generator, so adding or reordering a draw changes every stroke made after it for the same
// seed.
class StrokeMaker {
public:
    explicit StrokeMaker(uint32_t seed) : random_(seed) {}

    float coordinate() {
        // Five of the twelve outcomes go to special cases, the other seven to the plain range up
        // to 4096. Negative values and those from 4096 up have to wrap, and most of the draws
        // within 3e9 leave the 32-bit range once scaled.
        switch (pick(12)) {
            case 0:
                return specials_[pick(sizeof specials_ / sizeof specials_[0])];
            case 1:
                return uniform(-4096.0f, 0.0f);
            case 2:
                return uniform(4096.0f, 70000.0f);
            case 3:
                return uniform(-3e9f, 3e9f);
            case 4:
                return static_cast<float>(pick(65536)) * 0.0625f;  // exact codes
            default:
                return uniform(0.0f, 4096.0f);
        }
    }

    float pressure() {
        if (pick(20) == 0) return specials_[pick(sizeof specials_ / sizeof specials_[0])];
        // This narrow band lies on both sides of the switch to 255, so neighbouring values can
        // come back as code 254 or 255.
        if (pick(10) == 0) return 0.996f + uniform(-0.0001f, 0.0001f);
        return uniform(-1.0f, 2.0f);
    }

    // A stroke gets verbs or pressure, never both, and at least two point values and one value of
    // the other kind, since the writer refuses less. An empty verbs vector is what later marks the
    // stroke as a track.
    Stroke stroke(bool outline) {
        Stroke s;
        int pointValues = 2 + static_cast<int>(pick(outline ? 120 : 400));  // odd counts too
        for (int i = 0; i < pointValues; ++i) s.points.push_back(coordinate());
        if (outline) {
            int n = 1 + static_cast<int>(pick(60));
            for (int i = 0; i < n; ++i) s.verbs.push_back(static_cast<uint8_t>(pick(256)));
        } else {
            int n = 1 + static_cast<int>(pick(300));
            for (int i = 0; i < n; ++i) s.pressure.push_back(pressure());
        }
        return s;
    }

    // Gives 0 to n - 1, so n must not be zero.
    uint32_t pick(size_t n) { return static_cast<uint32_t>(random_() % n); }

private:
    float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random_); }

    std::mt19937 random_;
    // Pressure draws share this table. 4095.9375 is the largest code and 4096 the first value to
    // wrap to 0. 134217720 is the largest float whose product still fits: 2147483520, low bits
    // 0xFF80, read back as 4088.
    const float specials_[12] = {std::numeric_limits<float>::quiet_NaN(),
                                 std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(),
                                 -0.0f,
                                 0.0f,
                                 4095.9375f,
                                 4096.0f,
                                 -1.0f,
                                 134217720.0f,
                                 -134217728.0f,
                                 std::numeric_limits<float>::denorm_min(),
                                 std::numeric_limits<float>::max()};
};

// A failed ASSERT leaves only this function, so the caller has to look for failures itself. Sizes
// are checked before the loops because these index both vectors.
void expectDecoded(const Stroke& written, const ReadEvent& read) {
    ASSERT_EQ(read.tag, written.verbs.empty() ? 84 : 83);
    // Only whole points are written.
    size_t pointValues = written.points.size() / 2 * 2;
    ASSERT_EQ(read.points.size(), pointValues);
    for (size_t i = 0; i < pointValues; ++i) {
        // Exact comparison works because every 16-bit code in sixteenths has an exact float form.
        // The first mismatch ends the check, which keeps one bad stroke from printing hundreds of
        // lines.
        if (read.points[i] != expectedCoordinate(written.points[i])) {
            ADD_FAILURE() << "coordinate " << i << ": wrote " << written.points[i] << ", read "
                          << read.points[i] << ", expected " << expectedCoordinate(written.points[i]);
            return;
        }
    }
    ASSERT_EQ(read.pressure.size(), written.pressure.size());
    for (size_t i = 0; i < written.pressure.size(); ++i) {
        if (read.pressure[i] != expectedPressure(written.pressure[i])) {
            ADD_FAILURE() << "pressure " << i << ": wrote " << written.pressure[i] << ", read "
                          << read.pressure[i] << ", expected " << expectedPressure(written.pressure[i]);
            return;
        }
    }
    EXPECT_EQ(read.verbs, written.verbs);
    EXPECT_EQ(read.fields.reserved, 0);
    if (written.verbs.empty()) {
        EXPECT_EQ(read.fields.pVerbs, nullptr);
        EXPECT_EQ(read.fields.nVerbs, 0);
    } else {
        EXPECT_EQ(read.fields.pPressure, nullptr);
        EXPECT_EQ(read.fields.nPressure, 0);
    }
}

TEST(StrokeRoundTrip, ReferenceRulesAgreeWithTheDocumentedCases) {
    // 1.03 times 16 is 16.48, cut to 16 and read back as 1.0. These fixed answers guard the two
    // reference functions, on which the random test below depends.
    EXPECT_EQ(expectedCoordinate(1.03f), 1.0f);
    EXPECT_EQ(expectedCoordinate(-1.0f), 4095.0f);
    EXPECT_EQ(expectedCoordinate(4096.0f), 0.0f);
    EXPECT_EQ(expectedCoordinate(std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_EQ(expectedPressure(0.9959f), 0.9921875f);
    EXPECT_EQ(expectedPressure(0.996f), 0.99609375f);
    EXPECT_EQ(expectedPressure(0.1f), 0.09765625f);
    EXPECT_EQ(expectedPressure(-0.2f), 0.0f);
}

TEST(StrokeRoundTrip, RandomStrokesInContainersComeBackByTheFixedPointRules) {
    StrokeMaker maker(20240611u);
    const int kDocuments = 12;
    const int kStrokesPerDocument = 250;
    for (int d = 0; d < kDocuments; ++d) {
        SCOPED_TRACE(d);
        std::vector<Stroke> strokes;
        for (int i = 0; i < kStrokesPerDocument; ++i) strokes.push_back(maker.stroke(maker.pick(3) == 0));
        // Containers of random depth (1 to 3) around runs of strokes; some are
        // candidates, whose strokes travel in the image pool (never at the
        // top level, where their proxy would be passed over).
        const int kContainers[] = {57, 58, 59, 72};
        stroke_test::Written w = stroke_test::writeDocument([&](Serializer* s) {
            size_t i = 0;
            while (i < strokes.size()) {
                std::vector<int> open;
                int depth = 1 + static_cast<int>(maker.pick(3));
                // The outermost container is drawn from the first three tags only, so 72 can
                // appear only inside another one.
                for (int k = 0; k < depth; ++k) open.push_back(kContainers[maker.pick(k == 0 ? 3 : 4)]);
                for (int tag : open) s->startTag(tag);
                size_t run = 1 + maker.pick(20);
                // The index i runs on across both loops, so strokes are written in order, each
                // once, and the last run stops early when they run out.
                for (size_t j = 0; j < run && i < strokes.size(); ++j, ++i) {
                    PathData r = strokes[i].record();
                    Orvel::writePathData(s, strokes[i].verbs.empty() ? 84 : 83, &r);
                }
                for (size_t k = open.size(); k > 0; --k) s->endTag(open[k - 1]);
            }
        });
        // An empty image would mean that no stroke took the route through the image pool, and the
        // test would then cover less than it claims.
        ASSERT_FALSE(w.image.empty());
        stroke_test::Read read = stroke_test::readDocument(w.doc, w.image);
        ASSERT_EQ(read.events.back().event, Orvel::END_DOCUMENT);
        std::vector<ReadEvent> back = stroke_test::strokesOf(read.events);
        ASSERT_EQ(back.size(), strokes.size());
        for (size_t i = 0; i < strokes.size(); ++i) {
            SCOPED_TRACE(i);
            expectDecoded(strokes[i], back[i]);
            // Stops at the first bad stroke, because the failed checks inside expectDecoded do not
            // end this test.
            if (::testing::Test::HasFailure()) return;
        }
    }
}

}  // namespace
