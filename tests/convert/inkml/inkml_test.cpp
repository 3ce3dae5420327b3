// InkML in and out: the trace grammar, the coordinate map, and the round trips
//   document -> InkML -> document   (the same bytes for documents made from
//                                    InkML; the same strokes, draw attributes,
//                                    transforms and texts for any document)
//   InkML -> document -> InkML      (the same traces within the fixed-point step)
// on thousands of random documents and files.
#include <Orvel.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "base/output_buffer.h"
#include "base/util.h"
#include "inkml/inkml.h"
#include "inkml/inkml_trace.h"
#include "inkml_tree_writer.h"
#include "items/item_stream.h"
#include "items/model.h"
#include "records/decode.h"
#include "records/record_framer.h"
#include "support/quiet_stdout.h"

using namespace ot;
using namespace ot::inkml;

namespace {

// The trace grammar ------------------------------------------------------------

struct GrammarCase {
    // Fed to parseTrace as it stands. The layout has no separate type information, so the expected
    // values rest on this text and the two channel counts below.
    const char* text;
    // Channel counts copied into the TraceLayout. Each point must give the regular channels, while
    // the intermittent ones come last and may be left out, so a full row has regular +
    // intermittent values.
    size_t regular, intermittent;
    std::vector<double> want;  // values, row by row; empty with an error
    const char* error;         // part of the message, or null
};

// Each case is parsed twice, into fresh buffers and into buffers shared by the whole table. The
// five-point case shows the second differences: X goes from 1125 to 1148 with velocity 23, then "7
// raises the velocity to 30 and gives 1178, then 3 raises it to 33 and gives 1211. Y moves the
// same way with 43, then 43-8=35, so 18475 becomes 18510.
TEST(InkmlTrace, Grammar) {
    const GrammarCase cases[] = {
        {"", 2, 0, {}, nullptr},
        {"10 0, 9 14, 8 28", 2, 0, {10, 0, 9, 14, 8, 28}, nullptr},
        {"10 0 9 14 8 28", 2, 0, {10, 0, 9, 14, 8, 28}, nullptr},  // points without commas
        {" \t\n10\r\n0 ,\n 9\t14 \n", 2, 0, {10, 0, 9, 14}, nullptr},
        {"1.5 -2.25, .5 -.5, 3. +4", 2, 0, {1.5, -2.25, 0.5, -0.5, 3, 4}, nullptr},
        {"3-5,1.2.3", 2, 0, {3, -5, 1.2, 0.3}, nullptr},  // values side by side
        {"1e3 2.5E-1, 1e 2", 2, 0, {}, "unexpected character 'e'"},
        {"#1F #a0", 2, 0, {31, 160}, nullptr},
        {"- 7 -#10", 2, 0, {-7, -16}, nullptr},
        {"T F, F T", 2, 0, {1, 0, 0, 1}, nullptr},
        // first differences: each value adds to the previous one; the prefix holds
        {"10 20, '1 '2, 3 4, !0 0", 2, 0, {10, 20, 11, 22, 14, 26, 0, 26}, nullptr},  // ! for X only
        {"10 20'1'2'3'4", 2, 0, {10, 20, 11, 22, 14, 26}, nullptr},
        // second differences: the previous velocity plus the value
        {"1125 18432,'23'43,\"7\"-8,3-5,+7-6",
         2,
         0,
         {1125, 18432, 1148, 18475, 1178, 18510, 1211, 18540, 1251, 18564},
         nullptr},
        {"5 5, \"2 \"3, 0 0", 2, 0, {5, 5, 7, 8, 9, 11}, nullptr},  // from a velocity of 0
        {"'5 '6, 1 1", 2, 0, {5, 6, 6, 7}, nullptr},                // differences from 0 at the start
        {"1 2, '1 \"1, 1 1", 2, 0, {1, 2, 2, 3, 3, 5}, nullptr},    // a prefix per channel
        {"0.5 0.25'0.5'0.25'0.5'0.25", 2, 0, {0.5, 0.25, 1, 0.5, 1.5, 0.75}, nullptr},
        // * repeats, ? is unknown: both the previous value
        {"4 5, * ?, '1 *", 2, 0, {4, 5, 4, 5, 5, 5}, nullptr},
        // intermittent channels may be left out
        {"1 2 9, 3 4, 5 6 '1", 2, 1, {1, 2, 9, 3, 4, 9, 5, 6, 10}, nullptr},
        {"1 2 3 4", 2, 1, {}, "more values than the 3 channels"},
        {"1 2, 3", 2, 0, {}, "point 2 has 1 value"},
        {"1 2,, 3 4", 2, 0, {}, "point 2 is empty"},
        {"1 2,", 2, 0, {}, "point 2 is empty"},
        {"1 2, 3 x", 2, 0, {}, "unexpected character 'x'"},
        {"1 2, 3 -", 2, 0, {}, "value is missing"},
        {"1e999 2", 2, 0, {}, "beyond the range"},
        {"# 2", 2, 0, {}, "without hexadecimal digits"},
    };
    // One set of buffers read into again and again (as the reader does, trace
    // after trace) gives what fresh ones give: nothing of an earlier trace stays.
    TraceValues reused;
    // The order of the cases matters to the shared buffers: a long trace before a short one, or a
    // failed one before a good one, is what would show values left behind.
    for (const GrammarCase& c : cases) {
        SCOPED_TRACE(c.text);
        TraceLayout lay;
        lay.regular = c.regular;
        lay.intermittent = c.intermittent;
        TraceValues v;
        TraceError e;
        bool ok = parseTrace(c.text, lay, v, e);
        TraceError again;
        // Both parses must agree on success before anything else is compared. On a failure the
        // contents of the buffers are not looked at, but the next case still has to start clean
        // from them.
        EXPECT_EQ(parseTrace(c.text, lay, reused, again), ok);
        if (c.error) {
            ASSERT_FALSE(ok);
            // Only a part of the message is matched, so the wording around it can change without
            // breaking the table.
            EXPECT_NE(e.message.find(c.error), std::string::npos) << e.message;
            continue;
        }
        ASSERT_TRUE(ok) << e.message;
        EXPECT_EQ(v.v, c.want);
        // Rows are stored at full width even where intermittent values were left out. With 2 + 1
        // channels, "1 2 9, 3 4, 5 6 '1" has 3 points and 9 values: the missing one repeats 9, and
        // '1 then makes it 10.
        EXPECT_EQ(v.points * (c.regular + c.intermittent), c.want.size());
        EXPECT_EQ(reused.v, v.v);
        EXPECT_EQ(reused.given, v.given);
        EXPECT_EQ(reused.decimals, v.decimals);
        EXPECT_EQ(reused.points, v.points);
        EXPECT_EQ(reused.unknown, v.unknown);
    }
}

// The offset counts bytes from 0 in the trace text: in "1 2, 3 4, 5 ?x" the question mark is at 12
// and the x at 13. The second half checks that both ? values are counted in unknown, although they
// parse without an error. The default layout is used, which takes points of two values.
TEST(InkmlTrace, ErrorOffsetPointsAtTheFault) {
    TraceLayout lay;
    TraceValues v;
    TraceError e;
    ASSERT_FALSE(parseTrace("1 2, 3 4, 5 ?x", lay, v, e));
    EXPECT_EQ(e.offset, 13u);
    TraceValues u;
    ASSERT_TRUE(parseTrace("1 2, ? ?", lay, u, e));
    EXPECT_EQ(u.unknown, 2u);
}

TEST(InkmlTrace, DecimalsOfEachValue) {
    // A difference has the decimals of the values it adds up; an exponent moves the point.
    const struct {
        const char* text;
        // One count per value, in the same row-by-row order as TraceValues::v. In the third case X
        // is 10, then 10.5 and 11.5 with one decimal each, until !7 gives an explicit value and
        // the count falls back to 0. For the exponents, 7.125e1 is 71.25, which has two decimals.
        std::vector<unsigned char> want;
    } cases[] = {
        {"12 0.5, 1.25 3", {0, 1, 2, 0}},
        {"1e3 2.5e-1, 1.5E2 7.125e1", {0, 2, 0, 2}},
        {"10 20, '0.5 '1, 1 1, !7 8", {0, 0, 1, 0, 1, 0, 0, 0}},
        {"1.5 2, \"1 \"1, 1 1", {1, 0, 1, 0, 1, 0}},
        {"#1F 2.75, * ?", {0, 2, 0, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TraceLayout lay;
        TraceValues v;
        TraceError e;
        ASSERT_TRUE(parseTrace(c.text, lay, v, e)) << e.message;
        EXPECT_EQ(v.decimals, c.want);
    }
}

// The coordinate map -------------------------------------------------------------

void expectHolds(const CoordMap& m, double lo, double hi, double t) {
    // Codes count upwards from the translation and cannot be negative, so the lowest value may not
    // lie below it.
    EXPECT_GE(lo, t);
    // A coordinate code has 16 bits. The highest value must therefore be reached in at most 65535
    // steps from the translation.
    EXPECT_LE((hi - t) / m.step(), 65535.0);
    // The map is stored as a transform of 32-bit floats, so a translation that changes when
    // narrowed would shift the whole ink.
    EXPECT_EQ(double(float(t)), t) << "the translation must be a float";
    EXPECT_EQ(std::fmod(t, m.step()), 0.0) << "the translation must be a multiple of the step";
}

TEST(InkmlCoords, FinestMapThatHoldsEverything) {
    struct Case {
        // Lowest and highest coordinate on each axis. Both axes share one exponent, so the wider
        // axis decides it, while each axis has its own translation.
        double loX, hiX, loY, hiY;
        // The scale is 2^exponent and a step is a sixteenth of it. Exponent 0 spans 65535/16 =
        // 4095.9375, so a width of 4096 needs exponent 1. A width of 59000 needs exponent 4, whose
        // step of 1 spans 65535, since exponent 3 reaches only 32767.5.
        int exponent;
    } cases[] = {
        {0, 4095.9375, 0, 4095.9375, 0},   // the document's own range
        {0, 4096, 0, 10, 1},               // one unit more needs the next power of two
        {0.61, 0.64, 0.30, 0.34, -16},     // a few units across: fine steps
        {-31000, 28000, -2000, 15000, 4},  // tens of thousands, negative
        {14000, 32767, 7000, 32767, 3},    // a declared device range
        {5, 5, 5, 5, -30},                 // one point
        {1e7, 1e7 + 3, 0, 1, -10},         // a large offset and a small range
        {-1e30, 1e30, 0, 0, 89},
        {-0.0, 100, -0.0, 0, -5},  // -0 gives the origin +0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(strprintf("%g..%g x %g..%g", c.loX, c.hiX, c.loY, c.hiY));
        CoordMap m;
        std::string err;
        ASSERT_TRUE(chooseCoordMap(c.loX, c.hiX, c.loY, c.hiY, m, err)) << err;
        EXPECT_EQ(m.exponent, c.exponent);
        expectHolds(m, c.loX, c.hiX, m.tx);
        expectHolds(m, c.loY, c.hiY, m.ty);
        // A translation of -0 compares equal to 0 but has other bits, so it would make two
        // documents of the same ink differ. Hence the test of the sign bit and not of the value.
        EXPECT_FALSE((m.tx == 0 && std::signbit(m.tx)) || (m.ty == 0 && std::signbit(m.ty)));
        // The map's own bounds give the same map back: what makes to-inkml and
        // from-inkml agree.
        CoordMap back;
        double span = 65535 * m.step();
        // Choosing a map must be idempotent. If the full span of a map led to a coarser or shifted
        // one, a document would change each time it went through InkML.
        ASSERT_TRUE(chooseCoordMap(m.tx, m.tx + span, m.ty, m.ty + span, back, err));
        EXPECT_TRUE(back == m);
    }
    CoordMap m;
    std::string err;
    // A width of 2e300 cannot be described by a float transform, so the choice has to fail with a
    // message. The last check does the same for a single point at 1e39, above the largest float of
    // about 3.4e38, where the width is 0 and the position alone is the problem.
    EXPECT_FALSE(chooseCoordMap(-1e300, 1e300, 0, 0, m, err));
    EXPECT_NE(err.find("32-bit floats"), std::string::npos);
    EXPECT_FALSE(chooseCoordMap(1e39, 1e39, 0, 0, m, err));
}

// The low ends have magnitudes from 1e-8 to 1e8 with either sign, and the widths run from 1e-4 to
// 1e4, so small widths at large offsets occur too. The same range goes to both axes, which is why
// checking tx is enough. The seed is fixed so that a failing range can be met again.
TEST(InkmlCoords, RandomRangesStayExact) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> mag(-8, 8);
    for (int i = 0; i < 3000; ++i) {
        double lo = (rng() % 2 ? -1 : 1) * std::pow(10.0, mag(rng));
        double hi = lo + std::pow(10.0, mag(rng) / 2);
        CoordMap m;
        std::string err;
        ASSERT_TRUE(chooseCoordMap(lo, hi, lo, hi, m, err)) << err;
        expectHolds(m, lo, hi, m.tx);
        CoordMap back;
        double span = 65535 * m.step();
        ASSERT_TRUE(chooseCoordMap(m.tx, m.tx + span, m.ty, m.ty + span, back, err));
        ASSERT_TRUE(back == m) << lo << " " << hi;
    }
}

// Documents ------------------------------------------------------------------------

Output replayed(const ItemDoc& items) {
    // The guard is declared first, so it covers the whole replay.
    orvel_test::QuietStdout q;
    Output o;
    replay(items, o);
    return o;
}

// Goes from serialized output back to an item tree: the three streams are put into a Doc, decoded,
// and turned into items. The failure is reported with EXPECT and returned as a bool, because the
// ASSERT macros of GoogleTest cannot be used in a function that returns a value. Callers wrap the
// call in ASSERT_TRUE to stop there.
bool itemsOf(const Output& o, ItemDoc& items) {
    Doc d;
    d.bytes = o.doc;
    d.images = o.images;
    d.texts = o.texts;
    orvel_test::QuietStdout q;
    // The Doc has to be decoded before toItems runs on it. The call sits under the output guard
    // because both decode and conversion run in its scope.
    decodeDocument(d);
    std::string err;
    std::vector<std::string> w;
    bool ok = toItems(d, items, err, w);
    EXPECT_TRUE(ok) << err;
    return ok;
}

// Renders the losses as "what x2; " in the order of the container. It serves as a failure message
// and, through reportText, as the text by which two reports are compared, so a change of the order
// or the counts shows.
std::string lostText(const Report& r) {
    std::string s;
    for (const auto& [what, n] : r.lost) s += what + strprintf(" x%zu; ", n);
    return s;
}

Item container(int tag) {
    Item it;
    it.kind = IK::Container;
    it.tag = tag;
    return it;
}

// Random documents of the form from-inkml makes.
class FormGen {
public:
    explicit FormGen(uint32_t seed) : rng_(seed) {}

    // Builds one ink container whose first child is the coordinate map, followed by random
    // content. The map has to be pushed before the content, since the tests and the writer look
    // for it as the first child. The generator's state runs on between calls, so one FormGen can
    // give many different documents.
    ItemDoc make() {
        static const double starts[] = {0, -31000, 0.6, 1e6, -0.25, 14000};
        static const double spans[] = {0, 1, 0.04, 4095.9375, 60000, 250};
        double lo = starts[pick(6)], span = spans[pick(6)];
        CoordMap m;
        std::string err;
        // Y gets half the offset and 0.7 of the width of X, so the two translations usually differ
        // while X decides the scale. The result is not checked: the offsets and widths in the two
        // pools stay far inside the float range.
        chooseCoordMap(lo, lo + span, lo * 0.5, lo * 0.5 + span * 0.7, m, err);
        Item ink = container(kInkTag);
        Item x;
        x.kind = IK::Transform;
        x.tag = 49;
        float s = float(m.scale());
        // Row order of the 2 x 3 transform: the scale at 0 and 4, the translations at 2 and 5.
        // Narrowing to float loses nothing, as expectHolds demands of each translation and the
        // scale is a power of two.
        float v[6] = {s, 0, float(m.tx), 0, s, float(m.ty)};
        for (int k = 0; k < 6; ++k) x.xf[k] = floatBits(v[k]);
        ink.children.push_back(x);
        // Between 5 and 44 items for the whole tree, set anew for each document because the nested
        // lists use it up.
        budget_ = 5 + pick(40);
        // The content starts from the identity and no brush. The map just pushed is not entered in
        // the scope, so an inner transform is compared with the identity and not with the map.
        list(ink.children, Scope(), 0);
        ItemDoc d;
        d.body.push_back(std::move(ink));
        return d;
    }

private:
    // The transform and brush in force at a place in the tree, handed down by value so that a
    // change inside a container ends with it. The transform is kept as float bits, which makes 0
    // and -0 different.
    struct Scope {
        std::array<uint32_t, 6> xf{floatBits(1), 0, 0, 0, floatBits(1), 0};
        int flags = 0;
        int32_t i = 0;
        uint16_t fixed = 0;
        // A field counts only when its flag bit is set: bit 1 for the integer, bit 2 for the
        // fixed-point value. Two brushes with flags 1 and the same integer are therefore the same,
        // whatever their fixed fields hold.
        bool sameBrush(int f, int32_t v, uint16_t x) const {
            return f == flags && (!(f & 1) || v == i) && (!(f & 2) || x == fixed);
        }
    };
    std::mt19937 rng_;
    int budget_ = 0;

    // Gives 0 to n - 1; n must be above 0. The slight bias of the remainder does not matter here.
    int pick(int n) { return int(rng_() % uint32_t(n)); }

    Item stroke() {
        Item it;
        bool track = pick(3) != 0;
        it.kind = track ? IK::Track : IK::Points;
        it.tag = track ? 84 : 50;
        // From 1 to 15 points, so a stroke is not empty and always becomes a trace.
        size_t n = size_t(1 + pick(15));
        // Two floats per point, each a 16-bit code divided by 16. These run from 0 to 4095.9375
        // and are exact in a float, so no rounding can upset the byte comparison.
        for (size_t k = 0; k < 2 * n; ++k) it.points.push_back(float(rng_() % 65536) * 0.0625f);
        // One pressure per point, in steps of 1/256, which a float holds exactly. The largest is
        // 255/256, so full pressure does not occur here.
        if (track)
            for (size_t k = 0; k < n; ++k) it.pressure.push_back(float(pick(256)) / 256.0f);
        return it;
    }

    // Each of the six entries comes from a row picked for it alone, so the pool gives many mixed
    // matrices and not just four. It includes -0 and 1e-7, which a writer that shortens numbers
    // too far would lose.
    std::array<uint32_t, 6> transform() {
        static const float pool[4][6] = {{1, 0, 0, 0, 1, 0},
                                         {2, 0, 10, 0, 2, 20},
                                         {0.5f, -0.25f, 3, 0.25f, 0.5f, -7},
                                         {-0.0f, 1, 0, 1, 0, 1e-7f}};
        std::array<uint32_t, 6> x;
        for (int k = 0; k < 6; ++k) x[k] = floatBits(pool[pick(4)][k]);
        return x;
    }

    // Gives the child scope its own transform and brush where they differ.
    void own(Item& c, const Scope& parent, Scope& child, bool needOne) {
        // The child inherits first and is then changed record by record, so what it does not set
        // itself stays as in the parent.
        child = parent;
        // A pass adds at most one transform and one brush. The loop repeats only when needOne is
        // set and nothing has been added yet, so a container never gets two of a kind.
        for (int tries = 0; tries < 4; ++tries) {
            if (pick(2)) {
                std::array<uint32_t, 6> x = transform();
                // A record that repeats the inherited value is left out, since the form made from
                // InkML has one only where something changes.
                if (x != parent.xf) {
                    Item t;
                    t.kind = IK::Transform;
                    t.tag = 49;
                    t.xf = x;
                    c.children.push_back(t);
                    child.xf = x;
                }
            }
            if (pick(2)) {
                static const int32_t colours[] = {0xff0000, 0x1a3c8f, int32_t(0x800000ffu), -1, 0};
                // Flags 0 to 3. A brush with flags 0 is possible too: inside a parent that has a
                // colour it differs, and it sets the child back to no fields.
                int f = pick(4);
                int32_t v = (f & 1) ? colours[pick(5)] : 0;
                uint16_t w = (f & 2) ? uint16_t(pick(65536)) : 0;
                if (!parent.sameBrush(f, v, w)) {
                    Item a;
                    a.kind = IK::DrawAttr;
                    a.tag = 48;
                    a.daFlags = f;
                    a.daInt = v;
                    a.daFixed = w;
                    c.children.push_back(a);
                    child.flags = f;
                    child.i = v;
                    child.fixed = w;
                }
            }
            if (!needOne || !c.children.empty()) return;
        }
        if (c.children.empty()) {  // a brush of its own, surely different
            Item a;
            a.kind = IK::DrawAttr;
            a.tag = 48;
            a.daFlags = 2;
            // In 16 bits 65535 + 1 wraps to 0, which still differs from the parent's value. With
            // flags 2 the integer field does not count, so child.i can stay as inherited.
            a.daFixed = uint16_t(parent.fixed + 1);
            if (parent.flags == 2 && a.daFixed == parent.fixed) a.daFixed++;
            c.children.push_back(a);
            child.flags = 2;
            child.fixed = a.daFixed;
        }
    }

    std::string text() {
        // Chosen for what XML can spoil: markup characters and quotes, characters of two to four
        // UTF-8 bytes (the last becomes a surrogate pair in UTF-16), and blanks, tabs and line
        // feeds that a reader might trim.
        static const char* words[] = {"x",         "$x^2$",       "a<b & c>\"d'", "naïve 日本 😀",
                                      " padded  ", "line\nbreak", "\ttab"};
        return words[pick(7)];
    }

    void list(std::vector<Item>& out, const Scope& scope, int depth) {
        int n = 1 + pick(5);
        // The budget is shared by all levels, and nested lists may bring it below 1 before the
        // outer step is taken, hence the test for > 0. As it is at least 1 when a group is
        // started, the nested list makes at least one item.
        for (int k = 0; k < n && budget_ > 0; ++k, --budget_) {
            // Below depth 5 the last two cases drop out, so nothing opens a further container and
            // the recursion ends. Cases 0 and 1 both give a stroke, which makes strokes the most
            // common leaf.
            switch (pick(depth > 5 ? 3 : 5)) {
                case 0:
                case 1:
                    out.push_back(stroke());
                    break;
                case 2: {
                    // The type comes before the text, and either may be absent, so an annotation
                    // with neither also occurs. The type is stored as plain bytes and the text as
                    // UTF-16LE with asText set.
                    Item a = container(kAnnotationTag);
                    if (pick(3)) {
                        Item t;
                        t.kind = IK::Bytes;
                        t.tag = kTypeTag;
                        std::string s = pick(2) ? "truth" : "normalizedLabel";
                        t.bytes.assign(s.begin(), s.end());
                        a.children.push_back(t);
                    }
                    if (pick(4)) {
                        Item t;
                        t.kind = IK::Bytes;
                        t.tag = kTextTag;
                        t.asText = true;
                        utf8ToUtf16le(text(), t.bytes);
                        a.children.push_back(t);
                    }
                    out.push_back(a);
                    break;
                }
                case 3: {
                    Item w = container(kTraceTag);
                    Scope s;
                    // A container around a single stroke exists only to carry the stroke's own
                    // transform or brush, so at least one is demanded here. A stroke without
                    // either is pushed bare, as in cases 0 and 1.
                    own(w, scope, s, true);
                    w.children.push_back(stroke());
                    out.push_back(w);
                    break;
                }
                default: {
                    Item g = container(kGroupTag);
                    Scope s;
                    // A group may go without a transform or brush, because it stands for a
                    // traceGroup in its own right.
                    own(g, scope, s, false);
                    list(g.children, s, depth + 1);
                    out.push_back(g);
                    break;
                }
            }
        }
    }
};

// The path is items, bytes, items, InkML, items, bytes. It starts from replayed bytes and not from
// the generated items, so both sides of the comparison have been through the serializer. Each seed
// gives one document, and the trace names the seed to rerun.
TEST(InkmlRoundTrip, DocumentsMadeFromInkmlComeBackByteForByte) {
    for (uint32_t seed = 1; seed <= 2500; ++seed) {
        SCOPED_TRACE(strprintf("seed %u", seed));
        FormGen g(seed);
        Output first = replayed(g.make());
        ItemDoc items;
        ASSERT_TRUE(itemsOf(first, items));
        Report wr;
        std::string xml = itemsToInkml(items, wr);
        // Nothing may be reported as lost in either direction. Otherwise equal bytes could hide
        // something that the writer and the reader both leave out.
        ASSERT_TRUE(wr.lost.empty()) << lostText(wr);
        ItemDoc back;
        Report rr;
        std::string err;
        ASSERT_TRUE(inkmlToItems(xml, back, rr, err)) << err << "\n" << xml;
        ASSERT_TRUE(rr.lost.empty()) << lostText(rr);
        Output second = replayed(back);
        ASSERT_EQ(first.doc, second.doc) << xml;
        // Texts are kept in a stream beside the document, so equal document bytes alone do not
        // prove them equal.
        ASSERT_EQ(first.texts, second.texts);
    }
}

// What holds for a stroke in any document: its bits, the transform and draw
// attributes of the innermost scope that has them, in order; and the texts.
struct Essence {
    // Each stroke is one string of its transform, brush, points and pressures. Comparing the
    // vectors compares order and number as well as content, and a mismatch can be read in the
    // failure message.
    std::vector<std::string> strokes, texts;
};

void essence(const std::vector<Item>& items, std::string xf, std::string da, Essence& e, bool root) {
    size_t first = 0;
    // A lone ink container that starts with a transform is the wrapper which the conversion puts
    // around a document. Its children are read as the top level. root is false in that call, so a
    // second wrapper inside is treated as a plain container.
    if (root && items.size() == 1 && items[0].tag == kInkTag && !items[0].children.empty() &&
        items[0].children[0].kind == IK::Transform) {
        essence(items[0].children, xf, da, e, false);
        return;
    }
    // Transform and brush are collected in a pass of their own before any stroke is written down,
    // because they hold for the whole container even when they come after its strokes. The word
    // "own" marks a value found at this level, so the first of each kind wins.
    for (const Item& it : items) {
        if (it.kind == IK::Transform && xf.find("own") == std::string::npos)
            xf = strprintf("own %08x %08x %08x %08x %08x %08x", it.xf[0], it.xf[1], it.xf[2], it.xf[3],
                           it.xf[4], it.xf[5]);
        // Fields whose flag is not set are written as 0, so a leftover value in an unused field
        // does not make two brushes differ.
        if (it.kind == IK::DrawAttr && !it.orphan && da.find("own") == std::string::npos)
            da = strprintf("own %d %d %d", it.daFlags, (it.daFlags & 1) ? it.daInt : 0,
                           (it.daFlags & 2) ? it.daFixed : 0);
    }
    // Turns "own 1 255 0" into "in 1 255 0". Children then see an inherited value and may replace
    // it with one of their own. A nested transform replaces the outer one and is not multiplied
    // with it.
    auto outer = [](std::string s) { return s.find("own") == 0 ? "in " + s.substr(4) : s; };
    for (size_t k = first; k < items.size(); ++k) {
        const Item& it = items[k];
        if (it.kind == IK::Container) {
            essence(it.children, outer(xf), outer(da), e, false);
        } else if (it.kind == IK::Track || it.kind == IK::Points) {
            std::string s = outer(xf) + " | " + outer(da) + " |";
            // The bits in hexadecimal, not decimal numbers, so that a change in the last bit or
            // between 0 and -0 shows.
            for (float p : it.points) s += strprintf(" %08x", floatBits(p));
            s += " |";
            for (float p : it.pressure) s += strprintf(" %08x", floatBits(p));
            e.strokes.push_back(s);
        } else if (it.kind == IK::Bytes && it.asText) {
            e.texts.push_back(toHex(it.bytes.data(), it.bytes.size()));
        }
    }
}

Essence essenceOf(const ItemDoc& d) {
    Essence e;
    // The same form that essence gives an inherited transform, so it can be handed in as the
    // starting value and recognized again below.
    std::string id =
        strprintf("in %08x %08x %08x %08x %08x %08x", floatBits(1), 0u, 0u, 0u, floatBits(1), 0u);
    essence(d.body, id, "in 0 0 0", e, true);
    for (std::string& s : e.strokes) {  // the identity stands for no transform
        if (s.compare(0, id.size(), id) == 0) s = "in -" + s.substr(id.size());
    }
    return e;
}

// Any document that InkML can hold: containers of any tag with at most one
// transform and one draw attribute value each, strokes and texts anywhere.
ItemDoc anyDocument(std::mt19937& rng, int depth = 0) {
    // Captures the caller's generator by reference, so successive calls continue one random
    // sequence and give different documents.
    auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
    ItemDoc d;
    // A std::function because the lambda has to call itself by name, which a lambda held in an
    // auto variable cannot do here.
    std::function<void(std::vector<Item>&, int)> list = [&](std::vector<Item>& out, int level) {
        // These belong to one level, not to the document: each container may have one transform
        // and one brush of its own. When a second one is drawn, the test fails and the last branch
        // makes a stroke in its place.
        bool xf = false, da = false;
        int n = 1 + pick(6);
        for (int k = 0; k < n; ++k) {
            // Past level 4 the values 5 and 6 are no longer drawn, so no new container is opened
            // and the recursion ends.
            int what = pick(level > 4 ? 5 : 7);
            if (what == 0 && !xf) {
                Item t;
                t.kind = IK::Transform;
                t.tag = 49;
                // The first entry can be 0, so matrices without an inverse occur. They have to be
                // carried as numbers, since no points can be mapped back through them.
                float v[6] = {float(pick(5)) * 0.5f, 0, float(pick(100)), float(pick(3)) - 1, 1, -3};
                for (int j = 0; j < 6; ++j) t.xf[j] = floatBits(v[j]);
                out.push_back(t);
                xf = true;
            } else if (what == 1 && !da) {
                Item a;
                a.kind = IK::DrawAttr;
                a.tag = 48;
                // Flags 1 to 3, so at least one field is set. The integer takes any 32-bit value,
                // negative ones included.
                a.daFlags = 1 + pick(3);
                a.daInt = (a.daFlags & 1) ? int32_t(rng()) : 0;
                a.daFixed = (a.daFlags & 2) ? uint16_t(rng()) : 0;
                out.push_back(a);
                da = true;
            } else if (what == 2) {
                Item t;
                t.kind = IK::Bytes;
                t.tag = 70;
                t.asText = true;
                utf8ToUtf16le(pick(2) ? "Ink & <notes>" : "ü", t.bytes);
                out.push_back(t);
            } else if (what >= 5) {
                static const int tags[] = {10, 47, 57, 58, 59, 71, 86, 95};
                Item c = container(tags[pick(8)]);
                list(c.children, level + 1);
                out.push_back(c);
            } else {
                Item s;
                bool track = pick(2);
                s.kind = track ? IK::Track : IK::Points;
                s.tag = track ? 84 : 50;
                int np = 1 + pick(8);
                for (int j = 0; j < 2 * np; ++j) s.points.push_back(float(rng() % 65536) / 16.0f);
                if (track)
                    for (int j = 0; j < np; ++j) s.pressure.push_back(float(pick(256)) / 256.0f);
                out.push_back(s);
            }
        }
    };
    list(d.body, depth);
    return d;
}

// The bytes may differ here, since a container of an arbitrary tag need not come back as it was.
// So the essences are compared: what each stroke looks like, in order, and the texts. Both sides
// are decoded from replayed bytes, which puts them on the same footing.
TEST(InkmlRoundTrip, AnyDocumentKeepsStrokesAttributesTransformsAndTexts) {
    std::mt19937 rng(99);
    for (int i = 0; i < 1500; ++i) {
        SCOPED_TRACE(strprintf("document %d", i));
        Output first = replayed(anyDocument(rng));
        ItemDoc items;
        ASSERT_TRUE(itemsOf(first, items));
        Report wr;
        std::string xml = itemsToInkml(items, wr);
        ASSERT_TRUE(wr.lost.empty()) << lostText(wr);
        ItemDoc back;
        Report rr;
        std::string err;
        ASSERT_TRUE(inkmlToItems(xml, back, rr, err)) << err;
        ItemDoc again;
        // The converted items are serialized and decoded once more, so the comparison also covers
        // whether they can be written as a document.
        ASSERT_TRUE(itemsOf(replayed(back), again));
        Essence a = essenceOf(items), b = essenceOf(again);
        ASSERT_EQ(a.strokes, b.strokes) << xml;
        ASSERT_EQ(a.texts, b.texts);
    }
}

// Random InkML files: explicit and difference-encoded values of a known
// stroke, groups, several formats.
struct SourceFile {
    // The file as text, from which the reader has to recover the values kept beside it.
    std::string xml;
    std::vector<std::vector<double>> xs, ys;  // per trace, in document order
};

// Builds a file together with the values it should give. Each trace is a random walk in whole
// units of the last decimal, so the differences written to the text are exact and the expected
// values do not depend on summing rounded numbers.
SourceFile randomInkml(std::mt19937& rng) {
    auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
    static const double origins[] = {0, -5000, 0.25, 120000, -3.5};
    static const int decimals[] = {0, 0, 1, 2, 4};
    double ox = origins[pick(5)], oy = origins[pick(5)];
    int dec = decimals[pick(5)];
    double unit = std::pow(10.0, -dec);
    // The origin is rounded to the unit, or the text with dec decimals could not express it: with
    // no decimals, -3.5 becomes -4.
    ox = std::round(ox / unit) * unit;
    oy = std::round(oy / unit) * unit;
    auto text = [&](double v) { return strprintf("%.*f", dec, v); };
    SourceFile f;
    // The context lists Y, T, X. A trace that refers to it has its values in that order, which
    // checks that channels are found by name and not by place.
    f.xml =
        "<ink xmlns=\"http://www.w3.org/2003/InkML\"><definitions><context "
        "xml:id=\"yx\"><traceFormat><channel "
        "name=\"Y\"/><channel name=\"T\"/><channel name=\"X\"/></traceFormat></context></definitions>";
    int traces = 1 + pick(12), open = 0;
    for (int t = 0; t < traces; ++t) {
        if (pick(4) == 0) {
            f.xml += "<traceGroup>";
            ++open;
        }
        bool swapped = pick(3) == 0;
        f.xml += swapped ? "<trace contextRef=\"#yx\">" : "<trace>";
        // Mode 0 writes each value, mode 1 first differences, mode 2 second differences. With a
        // single point the mode has no effect, as the first point is always explicit.
        int n = 1 + pick(20), mode = pick(3);  // explicit, first or second differences
        std::vector<long> qx(1, long(pick(20000)) - 10000), qy(1, long(pick(20000)) - 10000);
        for (int i = 1; i < n; ++i) {
            // Steps from -20 to 20 units, so a stroke stays close to its start while the strokes
            // lie up to about 20000 units apart.
            qx.push_back(qx.back() + long(pick(41)) - 20);
            qy.push_back(qy.back() + long(pick(41)) - 20);
        }
        std::vector<double> xs, ys;
        for (int i = 0; i < n; ++i) {
            xs.push_back(double(qx[size_t(i)]) * unit + ox);
            ys.push_back(double(qy[size_t(i)]) * unit + oy);
            std::string sx, sy;
            if (i == 0 || mode == 0) {
                sx = text(xs.back());
                sy = text(ys.back());
            } else {
                // For codes 0, 5, 12 in mode 2, point 1 gives 5 and point 2 gives 7 - 5 = 2. The
                // velocity before point 1 counts as 0, so there the second difference equals the
                // first, and the subtraction starts at k = 2.
                auto diff = [&](const std::vector<long>& q) {
                    size_t k = size_t(i);
                    long d = q[k] - q[k - 1];
                    if (mode == 2 && k >= 2) d -= q[k - 1] - q[k - 2];
                    return double(d) * unit;
                };
                // The prefix is written once, at the second point, and holds for the rest of the
                // trace. Repeating it is allowed but would leave the carrying over untested.
                const char* prefix = i == 1 ? (mode == 1 ? "'" : "\"") : "";
                sx = prefix;
                sx += text(diff(qx));
                sy = prefix;
                sy += text(diff(qy));
            }
            if (i) f.xml += pick(2) ? "," : ", ";
            // The 7 is the T value of the swapped format. It has no prefix and stays explicit even
            // where X and Y are differences, since prefixes hold for one channel.
            f.xml += swapped ? sy + " 7 " + sx : sx + " " + sy;
        }
        f.xml += "</trace>";
        f.xs.push_back(xs);
        f.ys.push_back(ys);
        // At most one group is closed after a trace. Those still open at the end are closed
        // together, so the XML is well formed.
        if (open && pick(3) == 0) {
            f.xml += "</traceGroup>";
            --open;
        }
    }
    while (open--) f.xml += "</traceGroup>";
    f.xml += "</ink>";
    return f;
}

// Depth first, so in document order. The pointers refer into the given tree, which must outlive
// them and stay unchanged.
void strokesOf(const std::vector<Item>& items, std::vector<const Item*>& out) {
    for (const Item& it : items) {
        if (it.kind == IK::Container) strokesOf(it.children, out);
        if (it.kind == IK::Points || it.kind == IK::Track) out.push_back(&it);
    }
}

// The first conversion may round to the step, so it is checked against the source values. From
// then on the values lie on the grid, and another trip has to give the same bytes.
TEST(InkmlRoundTrip, InkmlTracesComeBackWithinTheStep) {
    std::mt19937 rng(5);
    for (int i = 0; i < 1500; ++i) {
        SourceFile f = randomInkml(rng);
        SCOPED_TRACE(f.xml);
        ItemDoc items;
        Report r;
        std::string err;
        ASSERT_TRUE(inkmlToItems(f.xml, items, r, err)) << err;
        // The document's points lie within half a step of the source values.
        const Item& ink = items.body[0];
        // The map is the first child of the file's container: entry 0 is the scale, entries 2 and
        // 5 the translations. A source value is the translation plus the scale times the stored
        // point.
        double s = bitsFloat(ink.children[0].xf[0]), tx = bitsFloat(ink.children[0].xf[2]),
               ty = bitsFloat(ink.children[0].xf[5]);
        std::vector<const Item*> st;
        strokesOf(items.body, st);
        ASSERT_EQ(st.size(), f.xs.size());
        for (size_t t = 0; t < st.size(); ++t) {
            ASSERT_EQ(st[t]->points.size(), 2 * f.xs[t].size());
            for (size_t p = 0; p < f.xs[t].size(); ++p) {
                // A step is s/16, so half a step is s/32. The factor 1.0001 leaves room for
                // rounding in the check itself when a value lies midway between two codes.
                ASSERT_NEAR(tx + s * st[t]->points[2 * p], f.xs[t][p], s / 32 * 1.0001);
                ASSERT_NEAR(ty + s * st[t]->points[2 * p + 1], f.ys[t][p], s / 32 * 1.0001);
            }
        }
        // InkML -> document -> InkML -> document gives the same document.
        Output first = replayed(items);
        ItemDoc d1;
        ASSERT_TRUE(itemsOf(first, d1));
        Report wr;
        std::string xml = itemsToInkml(d1, wr);
        ItemDoc back;
        ASSERT_TRUE(inkmlToItems(xml, back, r, err)) << err;
        ASSERT_EQ(replayed(back).doc, first.doc) << xml;
    }
}

// The XML of an annotationXML is kept as text; written back and read again it
// gives the same text, whitespace included: a lone line feed inside an
// element, text beside elements, entities, CDATA and attributes.
TEST(InkmlRoundTrip, AnnotationXmlComesBackAsItWasRead) {
    const char* cases[] = {
        "<ink><annotationXML><math>\n</math></annotationXML></ink>",
        "<ink><annotationXML> </annotationXML></ink>",
        "<ink><annotationXML type=\"truth\"><math><mrow>\n  </mrow>\n<mi> </mi></math></annotationXML></ink>",
        "<ink><annotationXML><m>a <b/> c<d>\t</d></m></annotationXML></ink>",
        "<ink><annotationXML a=\"x&#10;y &amp; z\"><m>&lt;&#9;<![CDATA[ <raw> ]]></m></annotationXML></ink>",
    };
    // The yardstick is what the first reading made of the source, not the source's own characters.
    // CDATA or a character reference may thus be written in another way, as long as reading it
    // again gives the same text.
    for (const char* src : cases) {
        SCOPED_TRACE(src);
        ItemDoc items;
        Report r;
        std::string err;
        ASSERT_TRUE(inkmlToItems(src, items, r, err)) << err;
        Output first = replayed(items);
        ItemDoc d1;
        ASSERT_TRUE(itemsOf(first, d1));
        Report wr;
        std::string xml = itemsToInkml(d1, wr);
        ASSERT_TRUE(wr.lost.empty()) << lostText(wr);
        ItemDoc back;
        ASSERT_TRUE(inkmlToItems(xml, back, r, err)) << err;
        Output second = replayed(back);
        // Compared before the document bytes, so a changed text is reported as such and not as a
        // difference further on.
        ASSERT_EQ(first.texts, second.texts) << xml;
        ASSERT_EQ(first.doc, second.doc) << xml;
    }
}

// Files ------------------------------------------------------------------------------

// from-inkml reads each trace's values again from the file's text when it
// makes the items, and hands them to the serializer as they come. Files whose
// items need the text read again in its parts: a trace in several pieces,
// views of parts of a trace (the map, the decimals and F's largest value of
// those parts only), a view that moves a trace, a map that loses precision
// (the values checked against it, the points merged); each gives the items
// of the file written plainly, and the streamed document is the replay of
// its items.
TEST(InkmlRead, TracesReadAgainGiveTheItemsOfThePlainFile) {
    struct Case {
        std::string xml;
        // What the first column must come to once pieces, views and definitions are resolved. It
        // goes through the same reader, so the test compares two readings and needs no expected
        // bytes.
        std::string plain;  // the same ink written plainly; empty: a map that loses precision
    };
    const std::string fmt =
        "<traceFormat><channel name=\"X\"/><channel name=\"Y\"/><channel name=\"F\"/></traceFormat>";
    const std::vector<Case> cases = {
        {"<ink><trace>1 2, <![CDATA[3 4]]>, 5 <!-- a comment -->6</trace></ink>",
         "<ink><trace>1 2, 3 4, 5 6</trace></ink>"},
        {"<ink><definitions><trace xml:id=\"t\">0 0, 100.5 7, 3.25 1.125, 9 9</trace></definitions>"
         "<traceView traceDataRef=\"#t\" from=\"2\" to=\"3\"/><traceView traceDataRef=\"#t\" "
         "from=\"3\"/></ink>",
         "<ink><trace>100.5 7, 3.25 1.125</trace><trace>3.25 1.125, 9 9</trace></ink>"},
        {"<ink><trace xml:id=\"a\">1 1, 2 2</trace><trace>3 3</trace>"
         "<traceGroup><traceView traceDataRef=\"#a\"/></traceGroup></ink>",
         "<ink><trace>3 3</trace><traceGroup><trace>1 1, 2 2</trace></traceGroup></ink>"},
        {"<ink><definitions><traceFormat xml:id=\"f\"><channel name=\"X\"/><channel name=\"Y\"/>"
         "<channel name=\"F\"/></traceFormat><context xml:id=\"c\" traceFormatRef=\"#f\"/>"
         "<trace xml:id=\"t\" contextRef=\"#c\">0 0 90, 10 10 4, 20 20 2</trace></definitions>"
         "<traceView traceDataRef=\"#t\" from=\"2\"/></ink>",
         "<ink>" + fmt + "<trace>10 10 4, 20 20 2</trace></ink>"},
        {"<ink><trace>0.001 0.002, 90000.003 5.004, 90000.004 5.004</trace></ink>", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        ItemDoc items;
        Report r;
        std::string err;
        ASSERT_TRUE(inkmlToItems(c.xml, items, r, err)) << err;
        if (!c.plain.empty()) {
            ItemDoc plain;
            Report pr;
            ASSERT_TRUE(inkmlToItems(c.plain, plain, pr, err)) << err;
            EXPECT_EQ(replayed(items).doc, replayed(plain).doc);
            // The notes name the largest F met where no range is declared. In the case with 90, 4
            // and 2 the view takes only the last two points, so 4 is the measure and the pressures
            // are 1 and 0.5. Counting the 90 would change both the note and the bytes.
            EXPECT_EQ(r.notes, pr.notes);
        } else {
            // The precision lost, with the points merged onto one code.
            ASSERT_EQ(r.notes.size(), 1u);
            EXPECT_NE(r.notes[0].find("coordinate precision lost"), std::string::npos) << r.notes[0];
            EXPECT_NE(r.notes[0].find(", 1 point merged"), std::string::npos) << r.notes[0];
        }
        // A copy that may be written to, because the in-place parse overwrites its input, and
        // c.xml is const.
        std::vector<uint8_t> text(c.xml.begin(), c.xml.end());
        Report sr;
        orvel_test::QuietStdout q;
        Serializer* s = Orvel::Factory::newSerializer(0);
        // The document is started before the sink gets its first item and ended before the data is
        // fetched, since endDocument completes it.
        s->startDocument();
        SerializerSink sink(s);
        ASSERT_TRUE(inkmlToItemsInPlace(text, sink, sr, err)) << err;
        s->endDocument();
        // The bytes are copied out while the serializer still exists; getData points into memory
        // that must not be used after delSerializer.
        std::vector<uint8_t> streamed(s->getData(), s->getData() + s->getDataSize());
        Orvel::Factory::delSerializer(s);
        // Streaming while reading and replaying the finished item tree are two paths to one
        // document. Their bytes, notes and losses all have to agree.
        EXPECT_EQ(streamed, replayed(items).doc);
        EXPECT_EQ(sr.notes, r.notes);
        EXPECT_EQ(sr.lost, r.lost);
    }
}

TEST(InkmlRead, DeepGroupsBecomeDeepContainers) {
    const int depth = 1000;  // deeper files: tool.cli.inkml_files (the tool runs on a large stack)
    std::string xml = "<ink>";
    for (int i = 0; i < depth; ++i) xml += "<traceGroup>";
    xml += "<trace>1 2, 3 4</trace>";
    for (int i = 0; i < depth; ++i) xml += "</traceGroup>";
    xml += "</ink>";
    ItemDoc items;
    Report r;
    std::string err;
    ASSERT_TRUE(inkmlToItems(xml, items, r, err)) << err;
    const Item* it = &items.body[0];
    int levels = 0;
    // Follows the last child, because the ink container has the map in front of its content. The
    // container and 1000 groups give 1001 levels, and the walk ends at the stroke, which is of
    // kind Points as the trace has no pressure.
    while (it->kind == IK::Container && !it->children.empty()) {
        it = &it->children.back();
        ++levels;
    }
    EXPECT_EQ(levels, depth + 1);
    EXPECT_EQ(it->kind, IK::Points);
    Output o = replayed(items);
    ItemDoc back;
    ASSERT_TRUE(itemsOf(o, back));
    Report wr;
    std::string out = itemsToInkml(back, wr);
    size_t groups = 0;
    // Closing tags read "</traceGroup" and do not match. The ++p moves past the match just found,
    // or the search would stay on it.
    for (size_t p = 0; (p = out.find("<traceGroup", p)) != std::string::npos; ++p) ++groups;
    EXPECT_EQ(groups, size_t(depth));
}

// The strokes of a document in order, each as its first x code and its depth.
void strokeList(const std::vector<Item>& items, int depth, std::vector<std::pair<int, int>>& out) {
    for (const Item& it : items) {
        if (it.kind == IK::Container) strokeList(it.children, depth + 1, out);
        // The pair holds the number of points, as two floats make one, and the number of
        // containers around the stroke. Giving each trace in a test its own length makes the point
        // count a name for it.
        if (it.kind == IK::Points || it.kind == IK::Track) out.push_back({int(it.points.size() / 2), depth});
    }
}

TEST(InkmlRead, TraceViewsTakeTheTracesTheyName) {
    // Traces of 1, 2, 3 and 4 points; views in groups take 2 and 1 (in that
    // order), a view in the definitions takes nothing, a second view of 2 is
    // dropped, a view with from/to copies points 2 to 3 of trace 4.
    const char* xml =
        "<ink><definitions><traceView traceDataRef=\"#c\"/></definitions>"
        "<trace id=\"a\">0 0</trace><trace id=\"b\">0 0, 1 1</trace><trace id=\"c\">0 0, 1 1, 2 2</trace>"
        "<trace xml:id=\"d\">0 0, 1 1, 2 2, 3 3</trace>"
        "<traceGroup><traceView traceDataRef=\"b\"/><traceView traceDataRef=\"#a\"/></traceGroup>"
        "<traceView><traceView traceDataRef=\"#b\"/><traceView traceDataRef=\"d\" from=\"2\" "
        "to=\"3\"/></traceView>"
        "</ink>";
    ItemDoc items;
    Report r;
    std::string err;
    ASSERT_TRUE(inkmlToItems(xml, items, r, err)) << err;
    std::vector<std::pair<int, int>> got;
    strokeList(items.body, 0, got);
    // Depth 1 is directly inside the ink container, depth 2 inside a group or a traceView that
    // groups. The traces c and d stay where they stand: the view in the definitions does not move
    // c, and a view with from and to copies points but leaves d whole. A reference works with and
    // without the #.
    std::vector<std::pair<int, int>> want = {{3, 1}, {4, 1}, {2, 2}, {1, 2}, {2, 2}};
    EXPECT_EQ(got, want);
    // The first view moved b away, so the later view of the whole of b has nothing to place and is
    // counted.
    EXPECT_EQ(r.lost["<traceView> of a trace already placed"], 1u);
}

struct DamageCase {
    const char* xml;
    // Lines and columns count from 1. In "<ink><trace>1 2,,</trace></ink>" the tags fill columns 1
    // to 12, the first comma is at 16 and the second, where the empty point is noticed, at 17. For
    // a bad reference the column is that of the element's name, just after the angle bracket.
    const char* message;  // part of the error
};

TEST(InkmlRead, DamagedFilesGiveLineAndColumn) {
    const DamageCase cases[] = {
        {"<ink><trace>1 2</trace>", "line 1, column 23: bad XML"},
        {"<ink>\n  <trace>1 2,\n 3 x</trace></ink>", "line 3, column 4: bad trace: unexpected character 'x'"},
        {"<ink><trace>1 2,,</trace></ink>", "line 1, column 17: bad trace: point 2 is empty"},
        {"<svg/>", "not an InkML file"},
        {"", "bad XML"},
        {"\x01\x02garbage", "bad XML"},
        {"<ink><trace contextRef=\"#none\">1 2</trace></ink>",
         "line 1, column 7: contextRef \"#none\" names no element"},
        {"<ink><definitions><context xml:id=\"a\" contextRef=\"#a\"/></definitions><trace "
         "contextRef=\"#a\">1 2</trace></ink>",
         "refers back"},
        {"<ink><definitions><brush xml:id=\"b\" brushRef=\"#b\"/></definitions><trace brushRef=\"#b\">1 "
         "2</trace></ink>",
         "refers back"},
        {"<ink><trace xml:id=\"t\">1 2</trace><traceGroup><traceView "
         "traceDataRef=\"#x\"/></traceGroup></ink>",
         "traceDataRef \"#x\" names no element"},
        {"<ink><definitions><traceFormat xml:id=\"f\"/></definitions><trace brushRef=\"#f\">1 "
         "2</trace></ink>",
         "names a <traceFormat>, not a <brush>"},
        {"<ink><trace>1e400 0</trace></ink>", "beyond the range"},
        {"<ink><trace>1e300 0, -1e300 0</trace></ink>", "32-bit floats"},
        // Line feeds that the in-place parse overwrites (after a name, in an
        // attribute value) still count, and columns past many bytes.
        {"<ink\n>\n<trace\nid=\"a\n\nb\">1 2</trace>\n<trace\n>1\n2,\n x</trace></ink>",
         "line 10, column 2: bad trace: unexpected character 'x'"},
        {"<ink><!-- "
         "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
         " --><trace>1 2,\n3 4,,</trace></ink>",
         "line 2, column 5: bad trace: point 3 is empty"},
        {"<ink><!-- "
         "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
         " --><trace>1 2,,</trace></ink>",
         "line 1, column 125: bad trace: point 2 is empty"},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.xml);
        ItemDoc items;
        Report r;
        std::string err;
        // A refused file must return false with the message in err; what the items hold then is
        // not looked at.
        EXPECT_FALSE(inkmlToItems(c.xml, items, r, err));
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
}

// The file converts although parts of it have no place in a document. Each such part must show up
// under its own key with the right count, so that nothing disappears silently.
TEST(InkmlRead, WhatTheDocumentCannotHoldIsCounted) {
    const char* xml =
        "<ink><definitions><context xml:id=\"f\"><traceFormat><channel name=\"X\"/><channel name=\"Y\"/>"
        "<channel name=\"T\"/><channel name=\"F\" max=\"10\"/></traceFormat></context>"
        "<brush xml:id=\"b\"><brushProperty name=\"tip\" value=\"ellipse\"/>"
        "<brushProperty name=\"color\" value=\"#12 34\"/><brushProperty name=\"color\" "
        "value=\"#FF000p\"/></brush>"
        "<annotation type=\"a\">in the definitions</annotation>"
        "<timestamp xml:id=\"ts\"/></definitions>"
        "<trace contextRef=\"#f\" brushRef=\"#b\">1 2 3 4, 5 6 7 20</trace>"
        "<trace type=\"penUp\">1 2</trace><foo/></ink>";
    ItemDoc items;
    Report r;
    std::string err;
    ASSERT_TRUE(inkmlToItems(xml, items, r, err)) << err;
    // Looked up with count, because operator[] would add the key with a 0. The lines below use
    // operator[], where a missing key reads as 0 and fails the comparison.
    EXPECT_EQ(r.lost.count("channel T (traces)"), 0u);  // kept, as a channel record
    EXPECT_EQ(r.lost["<brushProperty name=\"tip\">"], 1u);
    EXPECT_EQ(r.lost["<brushProperty name=\"color\">"], 2u);  // not colours
    EXPECT_EQ(r.lost["<annotation> inside <definitions>"], 1u);
    EXPECT_EQ(r.lost["<timestamp>"], 1u);
    EXPECT_EQ(r.lost["<trace type=\"penUp\">"], 1u);
    EXPECT_EQ(r.lost["<foo>"], 1u);
    // F has a declared maximum of 10. The first point has 4, the second 20, so one value is
    // clamped.
    EXPECT_EQ(r.lost["channel F values outside the declared range (made 0 or 1)"], 1u);
}

// With a declared range, pressure is (value - min) / (max - min): 200 in 100 to 300 gives 0.5.
// Without one, the largest value in the ink stands for full pressure, so 512 of 1024 gives 0.5 as
// well. That is a guess about the device, hence the note.
TEST(InkmlRead, PressureByDeclaredRangeOrLargestValue) {
    auto pressures = [](const std::string& xml, Report& r) {
        ItemDoc items;
        std::string err;
        EXPECT_TRUE(inkmlToItems(xml, items, r, err)) << err;
        std::vector<const Item*> st;
        strokesOf(items.body, st);
        // Only the first stroke counts, and a file without strokes gives an empty list, which then
        // fails the comparison and does not read past the end.
        return st.empty() ? std::vector<float>() : st[0]->pressure;
    };
    Report a, b;
    EXPECT_EQ(pressures("<ink><definitions><context xml:id=\"c\"><traceFormat><channel name=\"X\"/><channel "
                        "name=\"Y\"/><channel name=\"F\" min=\"100\" max=\"300\"/></traceFormat></context>"
                        "</definitions><trace contextRef=\"#c\">0 0 100, 1 1 200, 2 2 300</trace></ink>",
                        a),
              (std::vector<float>{0.0f, 0.5f, 1.0f}));
    EXPECT_TRUE(a.notes.empty());
    EXPECT_EQ(pressures("<ink><definitions><context xml:id=\"c\"><traceFormat><channel name=\"X\"/><channel "
                        "name=\"Y\"/><channel name=\"F\"/></traceFormat></context></definitions>"
                        "<trace contextRef=\"#c\">0 0 0, 1 1 512, 2 2 1024</trace></ink>",
                        b),
              (std::vector<float>{0.0f, 0.5f, 1.0f}));
    ASSERT_EQ(b.notes.size(), 1u);
    EXPECT_NE(b.notes[0].find("largest value met (1024)"), std::string::npos);
}

// The source coordinates of the points of a document made from InkML.
std::vector<std::pair<double, double>> sourcePoints(const ItemDoc& items, double* step = nullptr) {
    // Works only for items made from InkML, where the first body item is the ink container and its
    // first child the map.
    const Item& ink = items.body[0];
    double s = bitsFloat(ink.children[0].xf[0]), tx = bitsFloat(ink.children[0].xf[2]),
           ty = bitsFloat(ink.children[0].xf[5]);
    if (step) *step = s / 16;
    std::vector<const Item*> st;
    strokesOf(items.body, st);
    std::vector<std::pair<double, double>> out;
    for (const Item* it : st)
        for (size_t i = 0; i + 1 < it->points.size(); i += 2)
            out.push_back({tx + s * double(it->points[i]), ty + s * double(it->points[i + 1])});
    return out;
}

std::string xyFile(const std::string& channelAttrs, const std::string& traces) {
    // The same attributes go to both channels. The context outside the definitions makes the
    // format current for the traces after it, so they need no contextRef.
    return "<ink><definitions><traceFormat xml:id=\"f\"><channel name=\"X\" " + channelAttrs +
           "/><channel name=\"Y\" " + channelAttrs +
           "/></traceFormat></definitions><context traceFormatRef=\"#f\"/>" + traces + "</ink>";
}

// The narrowest step follows from the ink's width: 5400 units need 1/8, as 65535/16 reaches only
// 4096. A declared range is taken in when the wider step still keeps the source's decimals apart.
// For 0 to 32767 the step is 0.5, fine for whole numbers but not for hundredths, so the decimal
// ink keeps its own 1/128.
TEST(InkmlCoords, TheMapFitsTheInkAndDeclaredRangesWidenItOnlyWithoutLoss) {
    const struct {
        const char* name;
        std::string xml;
        double step;         // of the map chosen
        bool precisionLost;  // said in a warning
    } cases[] = {
        // office-suite ranges of +-2^31 around ink 5,400 units across: the ink's own map
        {"office ranges",
         xyFile("type=\"integer\" min=\"-2.14748E9\" max=\"2.14748E9\"",
                "<trace>2000 2000'1'100'1'100\"0\"0</trace><trace>7400 5000, 7399 4999</trace>"),
         0.125, false},
        // a range of 0 to 32767 widens integer ink (one unit a step is still finer than the source)
        {"integer ink, wide range",
         xyFile("type=\"integer\" max=\"32767\"", "<trace>1000 1000, 14000 9000</trace>"), 0.5, false},
        // but not ink written with two decimals: the ink's own map, 1/128 a step
        {"decimal ink, wide range",
         xyFile("type=\"decimal\" max=\"32767\"", "<trace>100.25 100, 500 310.75</trace>"), 1.0 / 128, false},
        // a declared range that costs nothing widens the map to itself
        {"declared range kept", xyFile("min=\"0\" max=\"4095.9375\"", "<trace>10 10, 11.5 12.25</trace>"),
         1.0 / 16, false},
        // integer ink 200,000 units across cannot keep every unit
        {"ink too wide", xyFile("", "<trace>0 0, 1 0, 2 0, 3 0, 200000 0</trace>"), 4, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ItemDoc items;
        Report r;
        std::string err;
        ASSERT_TRUE(inkmlToItems(c.xml, items, r, err)) << err;
        double step = 0;
        std::vector<std::pair<double, double>> pts = sourcePoints(items, &step);
        // An exact comparison is right here, because steps are powers of two and have no rounding
        // error.
        EXPECT_EQ(step, c.step);
        std::string notes;
        for (const std::string& n : r.notes) notes += n + "\n";
        EXPECT_EQ(notes.find("coordinate precision lost") != std::string::npos, c.precisionLost) << notes;
        if (c.precisionLost) {
            // A width of 200000 needs a step of 4, as 2 reaches only 131070. Of the X values, 0
            // and 200000 fall on the grid, while 1, 2 and 3 move by 1, 2 and 1. Four neighbouring
            // points then share two codes, so two are merged.
            EXPECT_NE(notes.find("3 values moved by more than half their last digit (by up to 2), 2 points "
                                 "merged onto the code of a "
                                 "different point"),
                      std::string::npos)
                << notes;
            continue;
        }
        // Distinct source points keep distinct codes.
        std::sort(pts.begin(), pts.end());
        EXPECT_EQ(std::unique(pts.begin(), pts.end()) - pts.begin(), ptrdiff_t(pts.size()));
    }
}

// References look only at elements of a fitting kind, so an id may occur on a brush and a trace at
// once. The depths show where a view put its trace: a brush of its own adds a container around the
// stroke, which is why the red trace inside a group is at depth 3.
TEST(InkmlRead, ReferencesResolveAmongTheirTargets) {
    const struct {
        const char* name;
        const char* xml;
        std::vector<std::pair<int, int>> strokes;  // points and depth of each stroke
        size_t shared;                             // references to an id several targets have
    } cases[] = {
        {"MathML ids in annotationXML are no targets",
         "<ink><annotationXML><math><mn xml:id=\"3\">2</mn></math></annotationXML>"
         "<trace id=\"3\">0 0, 1 1</trace><traceGroup xml:id=\"4\"><traceView "
         "traceDataRef=\"3\"/></traceGroup></ink>",
         {{2, 2}},
         0},
        {"a brush and a trace with one id",
         "<ink><definitions><brush id=\"1\"><brushProperty name=\"color\" "
         "value=\"#FF0000\"/></brush></definitions>"
         "<trace xml:id=\"1\" brushRef=\"#1\">0 0</trace><traceGroup><traceView "
         "traceDataRef=\"1\"/></traceGroup></ink>",
         {{1, 3}},
         0},
        {"views of views and groups, by id and xml:id",
         "<ink><trace id=\"a\">0 0</trace><trace xml:id=\"b\">0 0, 1 1</trace>"
         "<traceView id=\"v\"><traceView traceDataRef=\"#b\"/></traceView>"
         "<traceGroup><traceView traceDataRef=\"v\"/><traceView traceDataRef=\"a\"/></traceGroup></ink>",
         {{2, 3}, {1, 2}},
         0},
        {"two traces with one id: the first",
         "<ink><trace id=\"t\">0 0</trace><trace id=\"t\">0 0, 1 1, 2 2</trace>"
         "<traceGroup><traceView traceDataRef=\"t\"/></traceGroup></ink>",
         {{3, 1}, {1, 2}},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ItemDoc items;
        Report r;
        std::string err;
        ASSERT_TRUE(inkmlToItems(c.xml, items, r, err)) << err;
        std::vector<std::pair<int, int>> got;
        strokeList(items.body, 0, got);
        EXPECT_EQ(got, c.strokes);
        // A key that was not reported reads as 0 through operator[], which is what most of the
        // cases expect.
        EXPECT_EQ(r.lost["reference to an id that several elements have (the first is taken)"], c.shared);
    }
}

// A file that has ink but yields none is an error, while an empty ink element is a valid empty
// document. If at least one trace converts, traces without points are only reported.
TEST(InkmlRead, AConversionThatConvertsNothingFails) {
    const struct {
        const char* xml;
        const char* error;  // null: converts, with the warning
        const char* warning;
    } cases[] = {
        {"<ink><traceFormat><channel name=\"T\"/><channel name=\"F\"/></traceFormat><trace>1 2, 3 4</trace>"
         "<trace>5 6</trace></ink>",
         "no trace has X and Y channels", nullptr},
        {"<ink><trace></trace><trace> </trace></ink>", "no trace has points", nullptr},
        {"<ink><definitions><trace>1 2</trace></definitions></ink>", "no trace stands outside <definitions>",
         nullptr},
        {"<ink>\n<trace>1 2</trace>\n<trace/>\n</ink>", nullptr, "trace without points, skipped (line 3)"},
        {"<ink/>", nullptr, nullptr},  // a file without ink gives a document without ink
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        ItemDoc items;
        Report r;
        std::string err;
        bool ok = inkmlToItems(c.xml, items, r, err);
        // With an error expected, the report is not examined. With both columns null the
        // conversion merely has to succeed.
        if (c.error) {
            EXPECT_FALSE(ok);
            EXPECT_NE(err.find(c.error), std::string::npos) << err;
            continue;
        }
        ASSERT_TRUE(ok) << err;
        if (c.warning) {
            EXPECT_EQ(r.lost[c.warning], 1u) << lostText(r);
        }
    }
}

// to-inkml's two walks of a document, as the command makes them.
std::string streamedInkml(const Output& o, Report& r) {
    // Views of the buffers in o, without a copy, so o has to stay alive and unchanged through both
    // walks.
    DocumentBytes bytes{
        {o.doc.data(), o.doc.size()}, {o.images.data(), o.images.size()}, o.texts.data(), o.texts.size()};
    orvel_test::QuietStdout q;
    InkmlWriter w(r);
    RecordFramer look(bytes);
    // The first walk writes nothing and only gathers what the output depends on. SIZE_MAX takes
    // the place of the start that the framer knows only after this walk.
    ItemConverter first(look, bytes, w.look(), SIZE_MAX);
    look.walk(first);
    first.finish();
    // Must come between the two walks: after the first converter has finished, so that the plan
    // covers the last item, and before the second one asks for the writing side.
    w.planned();
    OutputBuffer out;
    RecordFramer write(bytes);
    // The second framer reads the same bytes from the beginning. This time the local start found
    // by the first walk is passed in, so the converter can apply it from the first record on.
    ItemConverter second(write, bytes, w.write(out), look.localStart());
    write.walk(second);
    second.finish();
    w.end();
    return out.text();
}

// Losses and notes in one string, so two reports can be compared by one assertion and read when
// they differ.
std::string reportText(const Report& r) {
    std::string s = lostText(r);
    for (const std::string& n : r.notes) s += n + "; ";
    return s;
}

// Documents whose InkML needs the whole document seen before a byte is
// written: a top-level transform or brush after the groups that have their
// own (the top's definitions come first), containers that stop being a
// single trace or an annotation at their last item, groups left empty,
// nesting deep enough to drop the indentation, several transforms in one
// container, texts with characters XML cannot hold.
std::vector<ItemDoc> orderDocuments() {
    // A uniform scale a with the translation t in X and -t in Y; the opposite signs would show a
    // mix-up of the two.
    auto xf = [](float a, float t) {
        Item x;
        x.kind = IK::Transform;
        x.tag = 49;
        float v[6] = {a, 0, t, 0, a, -t};
        for (int k = 0; k < 6; ++k) x.xf[k] = floatBits(v[k]);
        return x;
    };
    auto brush = [](int32_t colour) {
        Item a;
        a.kind = IK::DrawAttr;
        a.tag = 48;
        a.daFlags = 1;
        a.daInt = colour;
        return a;
    };
    // Two points as X, Y pairs, and two pressures to match when it is a track.
    auto stroke = [](float at, bool track) {
        Item s;
        s.kind = track ? IK::Track : IK::Points;
        s.tag = track ? 84 : 50;
        s.points = {at, at + 1.5f, at + 2, at};
        if (track) s.pressure = {0.5f, 0.25f};
        return s;
    };
    auto text = [](const char* t) {
        Item b;
        b.kind = IK::Bytes;
        b.tag = 70;
        b.asText = true;
        utf8ToUtf16le(t, b.bytes);
        return b;
    };
    auto type = [](const char* t) {
        Item b;
        b.kind = IK::Bytes;
        b.tag = kTypeTag;
        b.bytes.assign(t, t + std::strlen(t));
        return b;
    };
    // Takes the children by value and moves them in, so calls can be nested to write a tree in one
    // expression.
    auto with = [](int tag, std::vector<Item> children) {
        Item c = container(tag);
        c.children = std::move(children);
        return c;
    };
    std::vector<ItemDoc> docs;
    auto add = [&](std::vector<Item> body) {
        ItemDoc d;
        d.body = std::move(body);
        docs.push_back(std::move(d));
    };
    // The transform and brush of the top level come last, after a group that has its own. The
    // writer has to know them before it writes the group.
    add({with(kGroupTag, {xf(2, 3), brush(5), stroke(1, true)}), stroke(2, false), brush(7), xf(4, 1)});
    add({with(kTraceTag, {xf(2, 3), stroke(1, true)}), xf(0.5f, 0),
         with(kTraceTag, {brush(9), stroke(3, true)})});
    // Each of these looks like a single trace with its own settings until a later item: a text
    // after the stroke, a transform after it, or a group where the stroke would be.
    add({with(kTraceTag, {brush(1), stroke(1, false), text("after")}),
         with(kTraceTag, {stroke(1, true), xf(2, 2)}),
         with(kTraceTag, {xf(1, 1), with(kGroupTag, {stroke(4, true)})})});
    // Annotations with one text, with two, and with a group inside, then XML text with the
    // expected root element and with another one. The control characters 1 and 2 are not allowed
    // in XML 1.0, so they cannot be written as they are.
    add({with(kAnnotationTag, {type("kind"), text("a\x01 b")}),
         with(kAnnotationTag, {type("t"), text("x"), text("y")}),
         with(kAnnotationTag, {with(kGroupTag, {}), text("z")}),
         with(kAnnotationXmlTag, {text("<annotationXML><a/></annotationXML>")}),
         with(kAnnotationXmlTag, {text("<other/>")}), text("top\x02")});
    // Groups with nothing to draw: empty, holding only a group with a transform, and holding two
    // transforms and two brushes, where the writer has to settle which one applies.
    add({with(kGroupTag, {}), with(kGroupTag, {with(kGroupTag, {xf(1, 1)})}),
         with(kGroupTag, {xf(2, 1), xf(3, 1), brush(1), brush(2)})});
    Item deep = with(kGroupTag, {stroke(1, true)});
    // Seventy wrappers around one group, alternating between two tags. Each has its brush after
    // the nested content, so the settings of a level are known only once everything inside it has
    // been read.
    for (int k = 0; k < 70; ++k) deep = with(k % 2 ? kGroupTag : kTraceTag, {deep, brush(k % 3)});
    add({deep});
    // The form from-inkml makes: the map first in the file's container.
    CoordMap m;
    std::string err;
    chooseCoordMap(-10, 300, 5, 90, m, err);
    Item ink = container(kInkTag);
    float sc = float(m.scale());
    Item map;
    map.kind = IK::Transform;
    map.tag = 49;
    float v[6] = {sc, 0, float(m.tx), 0, sc, float(m.ty)};
    for (int k = 0; k < 6; ++k) map.xf[k] = floatBits(v[k]);
    ink.children = {map, with(kGroupTag, {xf(2, 3), stroke(1, true)}), brush(3), stroke(5, true)};
    add({ink});
    add({ink, stroke(1, false)});  // the map of a file only when its container is all there is
    Item notFirst = ink;
    // The same container with the group moved ahead of the map, so its first child is no longer a
    // transform and it does not have the shape of a converted file.
    std::swap(notFirst.children[0], notFirst.children[1]);
    add({notFirst});
    // Several megabytes of InkML: the writer's buffer fills and drains many times.
    std::mt19937 rng(5);
    Item big = ink;
    // Keeps only the map, the first child, and drops the rest before the large groups are added.
    big.children.resize(1);
    for (int g = 0; g < 60; ++g) {
        Item group = with(kGroupTag, {brush(g % 4)});
        for (int k = 0; k < 50; ++k) {
            // One stroke in three is without pressure. The two sample points and pressures are
            // cleared, as the 120 new points need 120 pressures and not 122.
            Item s = stroke(0, k % 3 != 0);
            s.points.clear();
            s.pressure.clear();
            for (int j = 0; j < 120; ++j) {
                s.points.push_back(float(rng() % 65536) / 16.0f);
                s.points.push_back(float(rng() % 65536) / 16.0f);
                if (s.kind == IK::Track) s.pressure.push_back(float(rng() % 256) / 256.0f);
            }
            group.children.push_back(std::move(s));
        }
        big.children.push_back(std::move(group));
    }
    add({big});
    return docs;
}

// Three ways to the same text: two walks over the raw bytes, the reference writer over the whole
// tree, and itemsToInkml over the decoded items. Text and report must match exactly, indentation
// included. The fixed documents cover known orders of items, the random ones the mixtures.
TEST(InkmlWrite, StreamedWalksWriteWhatTheWholeTreeGives) {
    std::vector<ItemDoc> docs = orderDocuments();
    std::mt19937 rng(2024);
    for (int i = 0; i < 800; ++i) docs.push_back(anyDocument(rng));
    FormGen forms(77);
    for (int i = 0; i < 300; ++i) docs.push_back(forms.make());
    for (size_t i = 0; i < docs.size(); ++i) {
        SCOPED_TRACE(strprintf("document %zu", i));
        Output o = replayed(docs[i]);
        ItemDoc items;
        ASSERT_TRUE(itemsOf(o, items));
        // A report for each way, since they add up and a shared one would hide a difference.
        Report tr, sr, wr;
        std::string tree = reference::treeItemsToInkml(items, tr);
        ASSERT_EQ(streamedInkml(o, sr), tree);
        ASSERT_EQ(reportText(sr), reportText(tr));
        ASSERT_EQ(itemsToInkml(items, wr), tree);
        ASSERT_EQ(reportText(wr), reportText(tr));
    }
}

TEST(InkmlWrite, WhatInkmlCannotHoldIsCounted) {
    ItemDoc d;
    // The items go straight to the writer, without a replay, so records can be combined here that
    // need not form a proper document.
    Item c = container(57);
    Item img;
    img.kind = IK::Bytes;
    img.tag = 69;
    img.bytes = {1, 2, 3};
    Item n;
    n.kind = IK::Int;
    n.tag = 100;
    Item o;
    o.kind = IK::Outline;
    o.tag = 83;
    o.points = {1, 2};
    o.verbs = {1};
    // The image is in the list twice, so the count of 2 shows that losses of one kind are added up
    // under one key.
    c.children = {img, n, o, img};
    d.body.push_back(c);
    Report r;
    std::string xml = itemsToInkml(d, r);
    EXPECT_EQ(r.lost["image source"], 2u);
    EXPECT_EQ(r.lost["integer record (tag 100)"], 1u);
    EXPECT_EQ(r.lost["outline verbs (the outline is written as a trace)"], 1u);
    // The outline's single point survives as a trace; only its verbs are lost. With no coordinate
    // map in the document, the numbers appear as they are stored.
    EXPECT_NE(xml.find("<trace>1 2</trace>"), std::string::npos) << xml;
}

}  // namespace
