// InkML's channels beyond X, Y and F as channel records: time with its
// absolute start, tilt, azimuth, widths, any named channel; each at the
// file's last written digit, and back.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "base/channel_record.h"
#include "base/util.h"
#include "inkml/inkml.h"
#include "items/model.h"
#include "records/decode.h"
#include "support/quiet_stdout.h"

using namespace ot;
using namespace ot::inkml;

namespace {

// Turns items into a document by replaying them. The tests compare the resulting bytes, which
// catches differences that a comparison of chosen fields would miss.
Output replayed(const ItemDoc& items) {
    orvel_test::QuietStdout q;
    Output o;
    replay(items, o);
    return o;
}

// The opposite of replayed: decodes the document's bytes with their images and texts and builds
// items from the result. What a test sees through it has really been stored, not just carried over
// in memory.
ItemDoc itemsOf(const Output& o) {
    Doc d;
    d.bytes = o.doc;
    d.images = o.images;
    d.texts = o.texts;
    orvel_test::QuietStdout q;
    decodeDocument(d);
    std::string err;
    std::vector<std::string> w;
    ItemDoc items;
    EXPECT_TRUE(toItems(d, items, err, w)) << err;
    return items;
}

// The channel records of the document's strokes, in order: per stroke, by name.
void channelsOf(const std::vector<Item>& items, std::vector<std::vector<ChannelView>>& out) {
    // Walks the containers in depth. Each channel group adds one entry, even if none of its
    // records can be read, and isn't searched further. A stroke without a group adds nothing, so
    // entries match traces only where every trace has channels.
    for (const Item& it : items) {
        if (it.kind != IK::Container) continue;
        if (it.tag == Orvel::CHANNEL_GROUP_TAG) {
            out.emplace_back();
            for (const Item& c : it.children) {
                ChannelView v;
                if (c.kind == IK::Bytes && readChannel(c.bytes.data(), c.bytes.size(), v))
                    out.back().push_back(v);
            }
            continue;
        }
        channelsOf(it.children, out);
    }
}

// Reading has to succeed, but what was lost or noted stays in the report for the caller to judge.
ItemDoc read(const std::string& xml, Report& r) {
    ItemDoc items;
    std::string err;
    EXPECT_TRUE(inkmlToItems(xml, items, r, err)) << err;
    return items;
}

// One T channel and the record expected of it. The origin is the first time, counted in steps of
// the scale, and raw holds each point's distance from it.
struct TimeCase {
    const char* what;
    const char* format;   // channel attributes of T
    const char* context;  // the context's children beyond the format
    const char* trace;    // attributes of the trace
    const char* values;   // the trace's text (X Y T)
    const char* units;
    double scale;
    int64_t origin;
    std::vector<int32_t> raw;
};

TEST(InkmlChannels, TimeKeepsItsAbsoluteStart) {
    // In the first case 40, 48 and 65 ms become origin 40 and 0, 8, 25 at a scale of 0.001 s.
    // Decimal seconds use the same step: 12.5 gives origin 12500, and 12.517 gives 17. A timestamp
    // and a timeOffset add to the origin, 1000 + 5 = 1005 or 3 + 7 = 10. In the last case the
    // apostrophe marks a difference to the previous point, so 100, '5, '5 means 100, 105, 110.
    const TimeCase cases[] = {
        {"milliseconds, no start",
         "units=\"ms\"",
         "",
         "",
         "1 2 40, 3 4 48, 5 6 65",
         "s",
         1e-3,
         40,
         {0, 8, 25}},
        {"a timestamp and a timeOffset",
         "units=\"ms\"",
         "<timestamp xml:id=\"t\" timeString=\"2021-03-04T10:20:30.250Z\"/>",
         " timeOffset=\"400\"",
         "1 2 0, 3 4 8",
         "s",
         1e-3,
         1614853230250 + 400,
         {0, 8}},
        {"a timestamp's time",
         "units=\"ms\"",
         "<timestamp xml:id=\"t\" time=\"1000\"/>",
         "",
         "1 2 5, 3 4 6",
         "s",
         1e-3,
         1005,
         {0, 1}},
        {"decimal seconds",
         "units=\"s\"",
         "",
         "",
         "1 2 12.5, 3 4 12.517, 5 6 12.6",
         "s",
         1e-3,
         12500,
         {0, 17, 100}},
        {"device units: as given",
         "units=\"dev\"",
         "",
         " timeOffset=\"3\"",
         "1 2 7, 3 4 9",
         "dev",
         1,
         10,
         {0, 2}},
        {"no units, differences", "", "", "", "1 2 100, '2 '2 '5, '2 '2 '5", "", 1, 100, {0, 5, 10}},
    };
    for (const TimeCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string xml =
            std::string("<ink><definitions><context xml:id=\"c\"><traceFormat><channel name=\"X\"/>") +
            "<channel name=\"Y\"/><channel name=\"T\" " + c.format + "/></traceFormat>" + c.context +
            "</context></definitions><trace contextRef=\"#c\"" + c.trace + ">" + c.values + "</trace></ink>";
        Report r;
        ItemDoc items = read(xml, r);
        // The text after << is evaluated only when the expectation fails, that is when something
        // was lost or noted, so notes[0] isn't touched for an empty report.
        EXPECT_TRUE(r.empty()) << (r.lost.empty() ? r.notes[0] : r.lost.begin()->first);
        std::vector<std::vector<ChannelView>> ch;
        channelsOf(items.body, ch);
        ASSERT_EQ(ch.size(), 1u);
        // X and Y are the stroke's points and get no record, so T is the only one.
        ASSERT_EQ(ch[0].size(), 1u);
        const ChannelView& t = ch[0][0];
        EXPECT_EQ(t.name, "T");
        EXPECT_EQ(t.units, c.units);
        EXPECT_EQ(t.kind, ChannelKind::Int32);
        EXPECT_DOUBLE_EQ(t.scale, c.scale);
        EXPECT_EQ(t.origin, c.origin);
        ASSERT_EQ(t.count, c.raw.size());
        for (size_t i = 0; i < c.raw.size(); ++i) EXPECT_EQ(t.intValue(i), c.raw[i]) << i;
        // And back: the same document from the InkML written of it.
        Output first = replayed(items);
        Report wr;
        // The InkML is written from the decoded document, not from the items first read, so the
        // origin and scale have to survive storage as well.
        std::string out = itemsToInkml(itemsOf(first), wr);
        EXPECT_TRUE(wr.empty());
        Report rr;
        EXPECT_EQ(replayed(read(out, rr)).doc, first.doc) << out;
    }
}

// The brush width of the office exports: a pen in cm on ink of 1000 values a
// cm is 52.9 source values wide, not 0.05.
TEST(InkmlChannels, WidthsWithUnitsGoThroughTheResolution) {
    // How the wanted widths come about: 1000 values a cm times 0.0529167 cm is 52.9167, and 1000
    // an inch times 0.02 inch is 20. A himetric unit is a thousandth of a cm, so 0.05292 cm is
    // 52.92 units without any resolution given.
    struct Case {
        const char* units;
        const char* resolution;  // channelProperty of X, or none
        const char* width;
        double want;  // source values
    } cases[] = {
        {"cm", "<channelProperty channel=\"X\" name=\"resolution\" value=\"1000\" units=\"1/cm\"/>",
         "0.0529167", 52.9167},
        {"in", "<channelProperty channel=\"X\" name=\"resolution\" value=\"1000\" units=\"1/in\"/>",
         "0.02\" units=\"in", 20},
        {"himetric", "", "0.05292", 52.92},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.units);
        std::string width = std::string(c.width);
        // The width is pasted between the quotes of the value attribute, so text with an inner
        // quote can add a units attribute. The inch case brings its own; the others get cm here.
        if (width.find("units") == std::string::npos) width += "\" units=\"cm";
        std::string xml =
            std::string("<ink><definitions><context xml:id=\"c\"><inkSource xml:id=\"s\"><traceFormat>") +
            "<channel name=\"X\" units=\"" + c.units + "\"/><channel name=\"Y\" units=\"" + c.units +
            "\"/></traceFormat><channelProperties>" + c.resolution +
            "</channelProperties></inkSource></context><brush xml:id=\"b\"><brushProperty "
            "name=\"width\" value=\"" +
            width +
            "\"/></brush></definitions><traceGroup contextRef=\"#c\" brushRef=\"#b\">"
            "<trace>1000 1000, 5888 2000, 3000 4000</trace></traceGroup></ink>";
        Report r;
        ItemDoc items = read(xml, r);
        const Item& ink = items.body[0];
        // The first child's transform maps stored units to source values; its scale is kept as the
        // bits of a float.
        double scale = bitsFloat(ink.children[0].xf[0]);
        const Item* da = nullptr;
        // The drawing attributes lie two levels down, inside a container of the ink.
        for (const Item& k : ink.children)
            if (k.kind == IK::Container)
                for (const Item& g : k.children)
                    if (g.kind == IK::DrawAttr) da = &g;
        ASSERT_NE(da, nullptr);
        // The stored width counts 1/256 of a unit, so rounding can be off by 1/512 of a unit,
        // which is scale / 512 in source values.
        EXPECT_NEAR(da->daFixed / 256.0 * scale, c.want, scale / 512);
    }
}

// Random files with time, tilt, an intermittent azimuth that some traces
// leave out, and a decimal width: both round trips keep every value to its
// last written digit, and the document comes back byte for byte.
TEST(InkmlChannels, RandomChannelFilesComeBackToTheirDigits) {
    // A fixed seed gives the same 300 files on each run, so a failure can be repeated; the trace
    // below prints the file concerned.
    std::mt19937 rng(31);
    auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
    for (int round = 0; round < 300; ++round) {
        // The number of decimals is chosen once per file: 0 to 2 for the tilt, 1 to 3 for the
        // width. Values are made as integers divided by that power of ten, so printing them with
        // as many digits loses nothing.
        int tiltDec = pick(3), widthDec = 1 + pick(3);
        std::string xml =
            "<ink><traceFormat><channel name=\"X\"/><channel name=\"Y\"/><channel name=\"T\" units=\"ms\"/>"
            "<channel name=\"OTx\" units=\"deg\"/><channel name=\"W\"/><intermittentChannels>"
            "<channel name=\"OA\" units=\"rad\"/></intermittentChannels></traceFormat>";
        struct Want {
            std::vector<double> tilt, width, azimuth;
        };
        std::vector<Want> want;
        int traces = 1 + pick(6);
        long t = 1000 + pick(100000);
        for (int k = 0; k < traces; ++k) {
            // Decided per trace, so a single file can mix traces with and without the intermittent
            // channel.
            bool azimuth = pick(2);
            Want w;
            xml += "<trace>";
            int n = 1 + pick(12);
            for (int i = 0; i < n; ++i) {
                // Time runs on across the traces and never goes back, but a step may be 0, so
                // equal times occur too.
                t += pick(20);
                double tilt = double(pick(18001) - 9000) / std::pow(10.0, tiltDec);
                double width = double(pick(100000)) / std::pow(10.0, widthDec);
                double az = double(pick(62832)) / 10000;
                w.tilt.push_back(tilt);
                w.width.push_back(width);
                if (azimuth) w.azimuth.push_back(az);
                xml += strprintf("%s%d %d %ld %.*f %.*f", i ? ", " : "", pick(5000), pick(5000), t, tiltDec,
                                 tilt, widthDec, width);
                if (azimuth) xml += strprintf(" %.4f", az);
            }
            xml += "</trace>";
            want.push_back(w);
        }
        xml += "</ink>";
        SCOPED_TRACE(xml);
        Report r;
        ItemDoc items = read(xml, r);
        ASSERT_TRUE(r.empty());
        Output first = replayed(items);
        std::vector<std::vector<ChannelView>> ch;
        ItemDoc decoded = itemsOf(first);
        channelsOf(decoded.body, ch);
        ASSERT_EQ(ch.size(), want.size());
        for (size_t k = 0; k < want.size(); ++k) {
            const std::vector<ChannelView>& c = ch[k];
            // Three records for T, OTx and W, and a fourth for OA only where the trace wrote it; a
            // channel left out must not come back as a record of zeros.
            ASSERT_EQ(c.size(), want[k].azimuth.empty() ? 3u : 4u);
            // Compares at the last written digit: both sides are scaled by the power of ten and
            // rounded, so 12.34 with two decimals is compared as 1234, and the rounding noise of
            // doubles doesn't count.
            auto same = [](const ChannelView& v, const std::vector<double>& w, int dec) {
                for (size_t i = 0; i < w.size(); ++i)
                    if (std::llround(v.value(i) * std::pow(10.0, dec)) !=
                        std::llround(w[i] * std::pow(10.0, dec)))
                        return false;
                return v.count == w.size();
            };
            // The indices follow the order in the trace format: T is 0, then tilt, width and
            // azimuth.
            EXPECT_TRUE(same(c[1], want[k].tilt, tiltDec));
            EXPECT_TRUE(same(c[2], want[k].width, widthDec));
            if (!want[k].azimuth.empty()) {
                EXPECT_TRUE(same(c[3], want[k].azimuth, 4));
            }
        }
        Report wr;
        std::string out = itemsToInkml(decoded, wr);
        ASSERT_TRUE(wr.empty());
        Report rr;
        ItemDoc back = read(out, rr);
        ASSERT_TRUE(rr.empty());
        ASSERT_EQ(replayed(back).doc, first.doc) << out;
    }
}

// A container of the channel group's tag in any other shape is an ordinary
// container: a trace group, its byte arrays counted as lost.
TEST(InkmlChannels, GroupsOfOtherShapesAreOrdinaryContainers) {
    Item stroke;
    stroke.kind = IK::Points;
    stroke.tag = 50;
    // Coordinates lie flat, x and y in turn, so this is a stroke of two points, and a fitting
    // record has exactly two values.
    stroke.points = {1, 1, 2, 2};
    ChannelData d;
    d.name = "T";
    d.units = "s";
    d.scale = 0.001;
    d.ints = {0, 5};
    Item rec;
    rec.kind = IK::Bytes;
    rec.tag = Orvel::CHANNEL_RECORD_TAG;
    ASSERT_TRUE(writeChannel(d, rec.bytes));
    // Copied from the good record, so kind, tag and name agree and the three values for two points
    // are the only difference.
    Item wrongCount = rec;
    d.ints = {0, 5, 9};
    ASSERT_TRUE(writeChannel(d, wrongCount.bytes));
    struct Case {
        const char* what;
        std::vector<Item> children;
        bool channels;
    } cases[] = {
        {"the convention's shape", {stroke, rec}, true},
        {"two strokes", {stroke, stroke, rec}, false},
        {"a count other than the points'", {stroke, wrongCount}, false},
        {"the same name twice", {stroke, rec, rec}, false},
        {"no stroke first", {rec, stroke}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Item group;
        group.kind = IK::Container;
        group.tag = Orvel::CHANNEL_GROUP_TAG;
        group.children = c.children;
        Item top;
        top.kind = IK::Container;
        top.tag = 57;
        top.children = {group};
        ItemDoc doc;
        doc.body = {top};
        Report r;
        std::string xml = itemsToInkml(doc, r);
        // The two signs go together: a group taken as channels writes a T channel and loses
        // nothing, while any other writes none and has its records counted as lost under their
        // tag.
        EXPECT_EQ(xml.find("name=\"T\"") != std::string::npos, c.channels) << xml;
        EXPECT_EQ(r.lost.count("byte record (tag 224)") == 0, c.channels) << xml;
    }
}

}  // namespace
