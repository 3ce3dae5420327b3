// The C interface as a whole: channels carried through every operation,
// refusals of bad arguments, results that the bulk writer takes, and a
// hash of every operation's result that must be the same on every target.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "geometry/geometry_pages.h"

namespace geometry_test {
namespace {

using Handle = std::unique_ptr<OrvelGeometry, decltype(&orvel_geometry_free)>;
// The deleter travels in the handle's type, so a test that an ASSERT ends early still frees the
// geometry object.
Handle handle() { return Handle(orvel_geometry_new(), orvel_geometry_free); }

// Two channels over a page: T (int32, every stroke) and W (float32, the odd strokes).
struct Channels {
    // Stroke s owns the values from offsets[s] up to offsets[s + 1]. Both offset lists therefore
    // start with a 0 and gain one entry per stroke.
    std::vector<int32_t> t;
    std::vector<float> w;
    std::vector<int64_t> tOffsets{0}, wOffsets{0}, tOrigins, wOrigins;
    OrvelPageChannel list[2];
    OrvelPageChannels all{};

    // T is 10 * k + s at point k of stroke s, so a value shows both where it came from and which
    // stroke it belongs to: 11 is point 1 of stroke 1. W climbs by 0.5 a point.
    explicit Channels(const OrvelPage& p) {
        for (int64_t s = 0; s < p.strokeCount; ++s) {
            int64_t n = p.pointOffsets[s + 1] - p.pointOffsets[s];
            for (int64_t k = 0; k < n; ++k) t.push_back(int32_t(10 * k + s));
            tOffsets.push_back(int64_t(t.size()));
            tOrigins.push_back(1000 + s);
            // An even stroke adds no W values, yet its offset is still pushed below. Its two
            // offsets are then equal, which is how a stroke without the channel is written.
            if (s % 2)
                for (int64_t k = 0; k < n; ++k) w.push_back(float(k) * 0.5f);
            wOffsets.push_back(int64_t(w.size()));
            wOrigins.push_back(0);
        }
        // The pointers are taken only now that the vectors have stopped growing, since a push_back
        // may move their storage. They point into this object, so a copy of it would still refer
        // to the original's vectors.
        list[0] = {"T", "s", ORVEL_CHANNEL_INT32, 0, 0.001, t.data(), tOffsets.data(), tOrigins.data()};
        list[1] = {"W", "", ORVEL_CHANNEL_FLOAT32, 0, 1, w.data(), wOffsets.data(), wOrigins.data()};
        all.structSize = sizeof(OrvelPageChannels);
        all.channelCount = 2;
        all.channels = list;
    }
};

TEST(GeometryChannels, KeptWhereKeptAndInterpolatedWhereMade) {
    PageMaker m;
    m.track({{0, 0}, {4, 0}, {4, 3}}, {0, 0.5f, 1});
    m.track({{0, 0}, {0, 10}}, {0.25f, 0.25f});
    OrvelPage page = m.page();
    Channels ch(page);  // T: 0 10 20 | 1 11; W: (none) | 0 0.5
    Handle g = handle();
    OrvelGeometryPage out;
    // The spacing is measured straight from one output point to the next, not along the stroke.
    // From (2.5, 0) the next point is (4, 2), because sqrt(1.5 * 1.5 + 2 * 2) = 2.5. The last
    // point stays, though it is only 1 further on.
    ASSERT_EQ(orvel_geometry_resample(g.get(), &page, &ch.all, 2.5, &out), ORVEL_PAGE_OK);
    ASSERT_EQ(out.channels->channelCount, 2);
    const OrvelPageChannel& t = out.channels->channels[0];
    const OrvelPageChannel& w = out.channels->channels[1];
    EXPECT_STREQ(t.name, "T");
    EXPECT_STREQ(t.units, "s");
    EXPECT_EQ(t.scale, 0.001);
    // Stroke 0 at 2.5: (0,0) (2.5,0) (4,2) (4,3); T at 0, 6.25 -> 6, 10 + 20/3 -> 17, 20.
    std::vector<int32_t> t0(static_cast<const int32_t*>(t.values),
                            static_cast<const int32_t*>(t.values) + t.offsets[1]);
    EXPECT_EQ(t0, (std::vector<int32_t>{0, 6, 17, 20}));
    EXPECT_EQ(t.origins[0], 1000);
    EXPECT_EQ(t.origins[1], 1001);
    EXPECT_EQ(w.offsets[1], 0);  // stroke 0 has no W
    // Stroke 1 at 2.5: 0, 2.5, 5, 7.5, 10; W from 0 to 0.5, T from 1 to 11.
    const float* wv = static_cast<const float*>(w.values);
    // Stroke 1 is 10 long, so a spacing of 2.5 gives five points. The second lies a quarter of the
    // way along, where W is 0.5 / 4 = 0.125, a value a float holds exactly.
    ASSERT_EQ(w.offsets[2] - w.offsets[1], 5);
    EXPECT_EQ(wv[w.offsets[1] + 1], 0.125f);
    const int32_t* tv = static_cast<const int32_t*>(t.values);
    EXPECT_EQ(tv[t.offsets[1] + 1], 4);  // 3.5 rounds away from zero
    EXPECT_EQ(tv[t.offsets[1] + 4], 11);

    // Simplify keeps the values of kept points; erase cuts them with the points.
    ASSERT_EQ(orvel_geometry_simplify(g.get(), &page, &ch.all, 100, &out), ORVEL_PAGE_OK);
    const OrvelPageChannel& ts = out.channels->channels[0];
    std::vector<int32_t> kept(static_cast<const int32_t*>(ts.values),
                              static_cast<const int32_t*>(ts.values) + ts.offsets[2]);
    EXPECT_EQ(kept, (std::vector<int32_t>{0, 20, 1, 11}));
    // A path of one point erases a disc. With radius 1 about (0, 5) it takes y from 4 to 6 out of
    // stroke 1, while stroke 0 comes no nearer than (4, 3), about 4.5 away.
    const double dab[] = {0, 5};
    ASSERT_EQ(orvel_geometry_erase(g.get(), &page, &ch.all, dab, 1, 1, 0, nullptr, &out), ORVEL_PAGE_OK);
    ASSERT_EQ(out.page.strokeCount, 3);  // stroke 0 untouched, stroke 1 in two pieces
    const OrvelPageChannel& te = out.channels->channels[0];
    // The second piece runs from the cut at 6 to the old end at 10, so it has two points.
    EXPECT_EQ(te.offsets[3] - te.offsets[2], 2);
    EXPECT_EQ(static_cast<const int32_t*>(te.values)[te.offsets[1] + 1], 5);  // at 4 of 10: 1 + 4 = 5
    // Both pieces of a cut stroke carry the origin of the stroke they came from, here that of
    // stroke 1.
    EXPECT_EQ(te.origins[2], 1001);
}

TEST(GeometryInterface, RefusesBadArguments) {
    PageMaker m;
    m.track({{0, 0}, {4, 0}}, {0.5f, 0.5f});
    OrvelPage good = m.page();
    Handle g = handle();
    OrvelGeometryPage out;
    const double path[] = {0, 0, 1, 1, 2, 0};
    std::vector<int64_t> badOffsets = {0, 5};
    std::vector<int32_t> badContainer = {3};
    // A lambda without captures converts to this plain function pointer, so each broken page can
    // name the call it is tried on.
    struct Case {
        const char* what;
        OrvelPage page;
        int (*run)(OrvelGeometry*, const OrvelPage*, OrvelGeometryPage*, const double*);
    };
    auto resample1 = [](OrvelGeometry* h, const OrvelPage* p, OrvelGeometryPage* o, const double*) {
        return orvel_geometry_resample(h, p, nullptr, 1, o);
    };
    // These are shallow copies that share the good page's arrays. Each differs from it in one
    // field, so a refusal can only come from that field.
    OrvelPage offsets = good, container = good, negative = good, nullPoints = good;
    // The offsets claim 5 points where the page has 2.
    offsets.pointOffsets = badOffsets.data();
    // The page has only container 0, the body, so index 3 names nothing.
    container.strokeContainer = badContainer.data();
    negative.strokeCount = -1;
    nullPoints.points = nullptr;
    Case pages[] = {{"offsets beyond pointCount", offsets, resample1},
                    {"a container out of range", container, resample1},
                    {"a negative count", negative, resample1},
                    {"points null", nullPoints, resample1}};
    for (const Case& c : pages) {
        EXPECT_EQ(c.run(g.get(), &c.page, &out, path), ORVEL_PAGE_BAD_ARGUMENT) << c.what;
        EXPECT_STRNE(orvel_geometry_message(g.get()), "") << c.what;
        // A refused call must also leave an empty result, so that a caller who ignores the code
        // finds no strokes to walk.
        EXPECT_EQ(out.page.strokeCount, 0) << c.what;
    }
    // The calls run while this array is being initialised, in the order written, and the loop
    // below sees only their codes. The handle's message is not checked here, as by then it could
    // belong only to a later call.
    struct Parameters {
        const char* what;
        int result;
    } parameters[] = {
        {"spacing 0", orvel_geometry_resample(g.get(), &good, nullptr, 0, &out)},
        {"spacing NaN", orvel_geometry_resample(g.get(), &good, nullptr, NAN, &out)},
        {"count 0", orvel_geometry_resample_count(g.get(), &good, nullptr, 0, &out)},
        {"epsilon below 0", orvel_geometry_simplify(g.get(), &good, nullptr, -1, &out)},
        {"amount above 1", orvel_geometry_smooth(g.get(), &good, nullptr, 1.5, 1, &out)},
        {"passes above 64", orvel_geometry_smooth(g.get(), &good, nullptr, 0.5, 65, &out)},
        {"radius 0", orvel_geometry_erase(g.get(), &good, nullptr, path, 3, 0, 0, nullptr, &out)},
        {"an infinite path point",
         [&] {
             const double inf[] = {0, INFINITY};
             return orvel_geometry_erase(g.get(), &good, nullptr, inf, 1, 1, 0, nullptr, &out);
         }()},
        {"no path", orvel_geometry_erase(g.get(), &good, nullptr, path, 0, 1, 0, nullptr, &out)},
        {"a null page", orvel_geometry_simplify(g.get(), nullptr, nullptr, 1, &out)},
        {"null out", orvel_geometry_simplify(g.get(), &good, nullptr, 1, nullptr)},
        {"unknown flags",
         [&] {
             const OrvelGeometryBox* b;
             OrvelGeometryBox all;
             return orvel_geometry_bounds(g.get(), &good, 8, &b, &all);
         }()},
        {"a lasso of two points",
         [&] {
             const int64_t* s;
             int64_t n;
             return orvel_geometry_hit_lasso(g.get(), &good, path, 2, 0, 0, nullptr, &s, &n);
         }()},
        {"a rectangle upside down",
         [&] {
             const int64_t* s;
             int64_t n;
             return orvel_geometry_hit_rect(g.get(), &good, 1, 1, 0, 0, 0, nullptr, &s, &n);
         }()},
    };
    for (const Parameters& p : parameters) EXPECT_EQ(p.result, ORVEL_PAGE_BAD_ARGUMENT) << p.what;
    // Without a handle there is nowhere to keep a message, so only the code is checked.
    EXPECT_EQ(orvel_geometry_resample(nullptr, &good, nullptr, 1, &out), ORVEL_PAGE_BAD_ARGUMENT);
    // A channel whose stroke has another number of values than points.
    std::vector<int32_t> v = {1, 2, 3};
    // The offsets give stroke 0 three values, but it has two points.
    std::vector<int64_t> o = {0, 3}, origins = {0};
    OrvelPageChannel ch = {"T", "", ORVEL_CHANNEL_INT32, 0, 1, v.data(), o.data(), origins.data()};
    OrvelPageChannels chs = {sizeof(OrvelPageChannels), 1, &ch};
    EXPECT_EQ(orvel_geometry_resample(g.get(), &good, &chs, 1, &out), ORVEL_PAGE_BAD_ARGUMENT);
    // And the handle still works.
    EXPECT_EQ(orvel_geometry_resample(g.get(), &good, nullptr, 1, &out), ORVEL_PAGE_OK);
    // A call that succeeds clears the message left by the refusal before it.
    EXPECT_STREQ(orvel_geometry_message(g.get()), "");
}

TEST(GeometryInterface, ResultsWriteBackWithTheirContainers) {
    PageMaker m;
    m.track({{0, 0}, {10, 0}, {10, 10}}, {0.5f, 0.5f, 0.5f});
    // The rows are (1, 0, 5) and (0, 1, 0), a shift of x by 5. The second track and the outline go
    // in this container.
    const float move[6] = {1, 0, 5, 0, 1, 0};
    m.container(move, 3);
    m.track({{0, 0}, {20, 0}}, {0.25f, 0.75f});
    m.outline({{0, 0}, {4, 0}, {4, 4}}, {1, 2, 2});
    OrvelPage page = m.page();
    Handle g = handle();
    OrvelPageWriter* writer = orvel_page_writer_new();
    OrvelPageReader* reader = orvel_page_reader_new();
    const double path[] = {5, -3, 5, 3};
    OrvelGeometryPage out;
    // With flags 0 the path is compared with the stored coordinates, before the container's shift.
    // Both tracks therefore lose x from 4.5 to 5.5 and fall into two pieces. The outline ends at x
    // = 4, which is 1 from the path and beyond the radius of 0.5.
    ASSERT_EQ(orvel_geometry_erase(g.get(), &page, nullptr, path, 2, 0.5, 0, nullptr, &out), ORVEL_PAGE_OK);
    ASSERT_EQ(out.page.strokeCount, 5);  // two pieces each of the tracks, the outline whole
    OrvelPageDocument doc;
    ASSERT_EQ(orvel_page_write(writer, &out.page, &doc), ORVEL_PAGE_OK) << orvel_page_writer_message(writer);
    OrvelPage back;
    ASSERT_EQ(orvel_page_read(reader, doc.data, doc.size, doc.images, doc.imageSize, doc.texts, doc.textUnits,
                              &back),
              ORVEL_PAGE_OK);
    ASSERT_EQ(back.strokeCount, 5);
    EXPECT_EQ(back.containerCount, 2);
    // Pieces take the place of their source, so strokes 0 and 1 come from the first track, 2 and 3
    // from the second, and 4 is the outline.
    EXPECT_EQ(back.strokeContainer[4], 1);
    EXPECT_EQ(back.strokeTransform[2] >= 0, true);
    // The container's width of 3 must reach a piece of a cut stroke as well as an uncut one.
    EXPECT_EQ(back.attributeFraction[2], 3.0f);
    // The second piece of the first track starts where the eraser's far edge crosses it, at 5 +
    // 0.5.
    EXPECT_EQ(back.points[2 * back.pointOffsets[1]], 5.5f);
    EXPECT_EQ(back.tags[4], 83);
    orvel_page_writer_free(writer);
    orvel_page_reader_free(reader);
}

// Every operation on a fixed page, hashed. The page and the parameters come
// from integers only, so the hash is the geometry's alone: it must be the
// same on x86-64, i386, Windows and WebAssembly.
TEST(GeometryInterface, SameBitsOnEveryTarget) {
    // Every later draw depends on the ones before it, so adding, dropping or moving a draw changes
    // the page and with it the expected hash.
    Random r(20270105);
    PageMaker m;
    for (int i = 0; i < 40; ++i) m.randomTrack(r, 1 + r.below(90));
    const float turn[6] = {0.75f, -0.5f, 100, 0.5f, 0.75f, -20};
    m.container(turn, 2.5f);
    for (int i = 0; i < 20; ++i) m.randomTrack(r, 1 + r.below(90));
    OrvelPage page = m.page();
    Channels ch(page);
    Handle g = handle();
    uint64_t h = 14695981039346656037ull;
    OrvelGeometryPage out;
    const OrvelGeometryBox* boxes;
    OrvelGeometryBox all;
    // Flags 0 to 3 cover the two low bits in all four combinations.
    for (int flags = 0; flags < 4; ++flags) {
        ASSERT_EQ(orvel_geometry_bounds(g.get(), &page, flags, &boxes, &all), ORVEL_PAGE_OK);
        h = hashBytes(boxes, sizeof(OrvelGeometryBox) * size_t(page.strokeCount), h);
    }
    // Folds a result into the running hash, so the order of the operations counts as well as their
    // output. The channels are added here because hashOf leaves them out.
    auto withChannels = [&](const OrvelGeometryPage& o) {
        h = hashOf(o, h);
        for (int c = 0; c < 2; ++c) {
            const OrvelPageChannel& x = o.channels->channels[c];
            // The last offset is the total number of values, and both channel types take 4 bytes a
            // value.
            h = hashBytes(x.values, 4 * size_t(x.offsets[o.page.strokeCount]), h);
        }
    };
    for (double d : {0.3, 1.0, 7.5}) {
        ASSERT_EQ(orvel_geometry_resample(g.get(), &page, &ch.all, d, &out), ORVEL_PAGE_OK);
        withChannels(out);
    }
    ASSERT_EQ(orvel_geometry_resample_count(g.get(), &page, &ch.all, 33, &out), ORVEL_PAGE_OK);
    withChannels(out);
    ASSERT_EQ(orvel_geometry_simplify(g.get(), &page, &ch.all, 1.75, &out), ORVEL_PAGE_OK);
    withChannels(out);
    ASSERT_EQ(orvel_geometry_smooth(g.get(), &page, &ch.all, 0.3, 4, &out), ORVEL_PAGE_OK);
    withChannels(out);
    const double path[] = {1000, 1000, 2500, 1800, 3000, 3500};
    for (int flags = 0; flags < 2; ++flags) {
        ASSERT_EQ(orvel_geometry_erase(g.get(), &page, &ch.all, path, 3, 150.5, flags, nullptr, &out),
                  ORVEL_PAGE_OK);
        withChannels(out);
    }
    const int64_t* found;
    int64_t n;
    ASSERT_EQ(orvel_geometry_hit_point(g.get(), &page, 2000, 2000, 300, 0, nullptr, &found, &n),
              ORVEL_PAGE_OK);
    h = hashBytes(found, 8 * size_t(n), h);
    // The three points that served as the eraser's path are now the corners of the lasso.
    ASSERT_EQ(orvel_geometry_hit_lasso(g.get(), &page, path, 3, ORVEL_GEOMETRY_LASSO_PARTLY, 1, nullptr,
                                       &found, &n),
              ORVEL_PAGE_OK);
    h = hashBytes(found, 8 * size_t(n), h);
    // The outline of every stroke, its width from its pressure (as the svg command's pen).
    std::vector<double> xy, widths;
    for (int64_t s = 0; s < page.strokeCount; ++s) {
        xy.clear();
        widths.clear();
        for (int64_t k = page.pointOffsets[s]; k < page.pointOffsets[s + 1]; ++k) {
            xy.push_back(page.points[2 * k]);
            xy.push_back(page.points[2 * k + 1]);
            // Pressure can be indexed by point number because every stroke here is a track with
            // one pressure per point. A pressure of 0.5 gives a width of 2.
            widths.push_back(0.5 + 3 * double(page.pressure[k]));
        }
        const OrvelGeometryOutlineNode* nodes;
        int64_t count;
        ASSERT_EQ(
            orvel_geometry_outline(g.get(), xy.data(), widths.data(), int64_t(widths.size()), &nodes, &count),
            ORVEL_PAGE_OK);
        h = hashBytes(nodes, sizeof(OrvelGeometryOutlineNode) * size_t(count), h);
    }
    // Printed before the check, so each target's log shows its value whether or not it matches.
    std::printf("geometry hash %016llx\n", static_cast<unsigned long long>(h));
    EXPECT_EQ(h, 0x78bec3dde1d854e8ull);
}

}  // namespace
}  // namespace geometry_test
