// The module's geometry (OrvelGeometry.h) on a page laid out by JavaScript
// in an arena of its own, as for writeFlat (bulk_write.h):
//   geometryArena: the arena;
//   geometryPage: resample, resample to a count, simplify, smooth or erase,
//         the resulting page's arrays and its channels (the input's, carried
//         along) copied out;
//   geometryBounds: every stroke's box and the page's;
//   geometryHit: the strokes near a point, in a rectangle or in a lasso;
//   geometryOutline: the outline of a pen of varying width.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <OrvelGeometry.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bulk_write.h"

namespace orvel_wasm {

namespace {

using emscripten::typed_memory_view;
using emscripten::val;

// The state that every geometry call shares: the arena JavaScript fills, the library's handle and
// vectors kept between calls so that their memory is reused. Each call overwrites what an earlier
// one left in them, so a result must be copied out to JavaScript before its vector is filled
// again.
struct Geometry {
    BulkWrite arena;
    // Freed by the destructor; failure messages are read from this same handle.
    OrvelGeometry* handle = orvel_geometry_new();
    std::vector<double> numbers;
    std::vector<uint32_t> offsets[3];
    std::vector<uint32_t> indexes;
    std::vector<OrvelPageChannel> channels;
    // One 0 per stroke of the input page, shared by all channels that come without origins.
    std::vector<int64_t> zeros;
    ~Geometry() { orvel_geometry_free(handle); }
};

// Built on the first call and then kept, so a page laid out through geometryArena is the one that
// later calls read.
Geometry& geometry() {
    static Geometry g;
    return g;
}

// The view lies directly on the module's memory, so slice makes an array that JavaScript owns;
// without it the result would change with the next call and be detached when the memory grows. A
// null p must come with n of 0 or less, which gives an empty array, since kNone holds a single
// value.
template <class T>
val copied(const T* p, int64_t n) {
    static const T kNone[1] = {};
    return val(typed_memory_view(static_cast<size_t>(n > 0 ? n : 0), p ? p : kNone)).call<val>("slice");
}

// Both parts are copied into the object, so the message outlives the buffer it came from.
val failure(int status, const char* message) {
    val out = val::object();
    out.set("status", status);
    out.set("message", std::string(message));
    return out;
}

// The page of the arena, or a failure.
bool pageOf(Geometry& g, double bytes, OrvelPage& page, val& out) {
    int status = g.arena.page(static_cast<size_t>(bytes), page);
    if (status == ORVEL_PAGE_OK) return true;
    out = failure(status, g.arena.message().c_str());
    return false;
}

// Returns the shared vector itself, so a second call overwrites the first result. Undefined and
// null give an empty list.
const std::vector<double>& numbersOf(Geometry& g, const val& array) {
    g.numbers.clear();
    if (!array.isUndefined() && !array.isNull())
        g.numbers = emscripten::convertJSArrayToNumberVector<double>(array);
    return g.numbers;
}

// Comes first: JavaScript fills this view, then calls one of the functions that read the page. The
// view is not a copy, so it must be filled before anything makes the memory grow.
val geometryArena(double bytes) {
    size_t n = static_cast<size_t>(bytes);
    return val(typed_memory_view(n, geometry().arena.arena(n)));
}

// Narrows 64-bit values for a typed view, so each must be from 0 to below 2^32. The pointer holds
// only until `out` is filled again.
const uint32_t* narrow(const int64_t* in, int64_t n, std::vector<uint32_t>& out) {
    out.assign(in, in + n);
    return out.data();
}

// A result's channels, copied out as read gives them: name, units, kind,
// scale, values, offsets (32 bits) and origins (int64 as pairs of int32).
val channelsCopied(Geometry& g, const OrvelPageChannels* channels, int64_t strokes) {
    val list = val::array();
    for (int64_t k = 0; channels && k < channels->channelCount; ++k) {
        const OrvelPageChannel& c = channels->channels[k];
        // The last of the strokes + 1 offsets is the end of the last stroke, and so the channel's
        // total count of values.
        const int64_t values = c.offsets[strokes];
        val one = val::object();
        one.set("name", std::string(c.name));
        one.set("units", std::string(c.units));
        one.set("kind", c.kind == ORVEL_CHANNEL_INT32 ? std::string("int32") : std::string("float32"));
        one.set("scale", c.scale);
        if (c.kind == ORVEL_CHANNEL_INT32)
            one.set("values", copied(static_cast<const int32_t*>(c.values), values));
        else
            one.set("values", copied(static_cast<const float*>(c.values), values));
        // Reusing the first offsets buffer for each channel works because copied() has finished
        // with it before the next pass.
        one.set("offsets", copied(narrow(c.offsets, strokes + 1, g.offsets[0]), strokes + 1));
        std::vector<int64_t> origins(static_cast<size_t>(strokes), 0);
        if (c.origins) origins.assign(c.origins, c.origins + strokes);
        // Each origin becomes two int32 values, low half first: with two strokes, origins 5 and -1
        // are handed over as 5, 0, -1, -1.
        one.set("origins", copied(reinterpret_cast<const int32_t*>(origins.data()), 2 * strokes));
        list.call<void>("push", one);
    }
    return list;
}

// op: 0 resample at a spacing (a), 1 to a count (a), 2 simplify (a), 3 smooth
// (amount a, passes b), 4 erase (path, radius a, flags b).
val geometryPage(int op, double bytes, double a, double b, val path) {
    Geometry& g = geometry();
    OrvelPage page;
    val out = val::object();
    if (!pageOf(g, bytes, page, out)) return out;
    OrvelPageChannels channels;
    if (g.arena.channels(static_cast<size_t>(bytes), page.strokeCount, channels) != ORVEL_PAGE_OK)
        return failure(ORVEL_PAGE_BAD_ARGUMENT, g.arena.message().c_str());
    // The geometry takes every channel's origins; those left out are all 0.
    g.channels.assign(channels.channels, channels.channels + channels.channelCount);
    // Sized before its address is taken below, as assign may move the vector.
    g.zeros.assign(static_cast<size_t>(page.strokeCount), 0);
    for (OrvelPageChannel& c : g.channels)
        if (!c.origins) c.origins = g.zeros.data();
    // From here the descriptors are the copy in g.channels, so filling in origins leaves those of
    // the arena as they were.
    channels.channels = g.channels.data();
    OrvelGeometryPage r{};
    int status;
    switch (op) {
        case 0:
            status = orvel_geometry_resample(g.handle, &page, &channels, a, &r);
            break;
        case 1:
            status = orvel_geometry_resample_count(g.handle, &page, &channels, static_cast<int64_t>(a), &r);
            break;
        case 2:
            status = orvel_geometry_simplify(g.handle, &page, &channels, a, &r);
            break;
        case 3:
            status = orvel_geometry_smooth(g.handle, &page, &channels, a, static_cast<int>(b), &r);
            break;
        // Every op other than 0 to 3 erases. The path is flat x, y pairs, so five numbers make two
        // points and the last one is not used.
        default: {
            const std::vector<double>& xy = numbersOf(g, path);
            status = orvel_geometry_erase(g.handle, &page, &channels, xy.data(),
                                          static_cast<int64_t>(xy.size() / 2), a, static_cast<int>(b),
                                          nullptr, &r);
        }
    }
    if (status != ORVEL_PAGE_OK) return failure(status, orvel_geometry_message(g.handle));
    const OrvelPage& p = r.page;
    // The result's own stroke count, which need not equal the input's; all the lengths below
    // follow from it.
    const int64_t n = p.strokeCount;
    out.set("status", 0);
    out.set("points", copied(p.points, 2 * p.pointCount));
    out.set("pressure", copied(p.pressure, p.pressureCount));
    out.set("verbs", copied(p.verbs, p.verbCount));
    // One offset more than strokes: two strokes of 3 and 4 points give 0, 3, 7.
    out.set("offsets", copied(narrow(p.pointOffsets, n + 1, g.offsets[0]), n + 1));
    out.set("pressureOffsets", copied(narrow(p.pressureOffsets, n + 1, g.offsets[1]), n + 1));
    out.set("verbOffsets", copied(narrow(p.verbOffsets, n + 1, g.offsets[2]), n + 1));
    out.set("tag", copied(p.tags, n));
    out.set("container", copied(p.strokeContainer, n));
    out.set("source", copied(narrow(r.sourceStroke, n, g.indexes), n));
    out.set("channels", channelsCopied(g, r.channels, n));
    return out;
}

val geometryBounds(double bytes, int flags) {
    Geometry& g = geometry();
    OrvelPage page;
    val out = val::object();
    if (!pageOf(g, bytes, page, out)) return out;
    const OrvelGeometryBox* boxes = nullptr;
    OrvelGeometryBox all{};
    int status = orvel_geometry_bounds(g.handle, &page, flags, &boxes, &all);
    if (status != ORVEL_PAGE_OK) return failure(status, orvel_geometry_message(g.handle));
    out.set("status", 0);
    // Reads the boxes as one run of numbers, four per stroke, which relies on OrvelGeometryBox
    // being four fields of one type without padding. With no strokes, `boxes` may point at
    // nothing, so no field address is taken from it.
    out.set("boxes", copied(page.strokeCount ? &boxes->minX : nullptr, 4 * page.strokeCount));
    out.set("page", copied(&all.minX, 4));
    return out;
}

// kind: 0 a point (x0, y0, distance x1), 1 a rectangle, 2 a lasso (polygon,
// wholly when x0 is 1).
val geometryHit(int kind, double bytes, double x0, double y0, double x1, double y1, int flags, val polygon) {
    Geometry& g = geometry();
    OrvelPage page;
    val out = val::object();
    if (!pageOf(g, bytes, page, out)) return out;
    const int64_t* found = nullptr;
    int64_t count = 0;
    int status;
    // Any kind other than 0 and 1 is a lasso, and only then is `polygon` read. For a point, y1 is
    // not used.
    if (kind == 0) {
        status = orvel_geometry_hit_point(g.handle, &page, x0, y0, x1, flags, nullptr, &found, &count);
    } else if (kind == 1) {
        status = orvel_geometry_hit_rect(g.handle, &page, x0, y0, x1, y1, flags, nullptr, &found, &count);
    } else {
        const std::vector<double>& xy = numbersOf(g, polygon);
        status = orvel_geometry_hit_lasso(g.handle, &page, xy.data(), static_cast<int64_t>(xy.size() / 2),
                                          x0 == 1 ? ORVEL_GEOMETRY_LASSO_WHOLLY : ORVEL_GEOMETRY_LASSO_PARTLY,
                                          flags, nullptr, &found, &count);
    }
    if (status != ORVEL_PAGE_OK) return failure(status, orvel_geometry_message(g.handle));
    out.set("status", 0);
    // `found` holds stroke indexes into the input page; no hit gives an empty array and status 0.
    out.set("strokes", copied(narrow(found, count, g.indexes), count));
    return out;
}

val geometryOutline(val xy, val widths) {
    Geometry& g = geometry();
    // A copy, not a reference: the next numbersOf call refills the same vector with the widths,
    // and the points would be lost.
    std::vector<double> points = numbersOf(g, xy);
    const std::vector<double>& w = numbersOf(g, widths);
    // Two coordinates per width: 3 widths need 6 numbers. An odd count of coordinates never
    // matches, so it is refused here too.
    if (points.size() != 2 * w.size())
        return failure(ORVEL_PAGE_BAD_ARGUMENT, "xy and widths differ in count");
    const OrvelGeometryOutlineNode* nodes = nullptr;
    int64_t count = 0;
    int status = orvel_geometry_outline(g.handle, points.data(), w.data(), static_cast<int64_t>(w.size()),
                                        &nodes, &count);
    if (status != ORVEL_PAGE_OK) return failure(status, orvel_geometry_message(g.handle));
    val out = val::object();
    out.set("status", 0);
    // Three numbers per node, read as one run from x, so the node must stay three fields of one
    // type without padding. The address is taken only when there is a node.
    out.set("nodes", copied(count ? &nodes->x : nullptr, 3 * count));
    return out;
}

}  // namespace

EMSCRIPTEN_BINDINGS(orvel_geometry) {
    emscripten::function("geometryOutline", &geometryOutline);
    emscripten::function("geometryArena", &geometryArena);
    emscripten::function("geometryPage", &geometryPage);
    emscripten::function("geometryBounds", &geometryBounds);
    emscripten::function("geometryHit", &geometryHit);
}

}  // namespace orvel_wasm
