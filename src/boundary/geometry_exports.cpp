// The C interface of OrvelGeometry.h: a handle around the page view, the
// result's builder and the scratch buffers; the argument checks, and no
// exception across the boundary.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "OrvelGeometry.h"
#include "OrvelPage.h"
#include "geometry/operations.h"
#include "geometry/outline.h"

namespace g = orvel::geometry;

// Owns everything a result points at. The operations hand out pointers into these members instead
// of copies, so a result lasts only until a later call on the same handle changes the member
// behind it, or the handle is freed. Keeping the vectors between calls also lets them reuse their
// capacity.
struct OrvelGeometry {
    g::PageView view;
    g::PageBuilder builder;
    g::Scratch scratch;
    std::vector<g::ChannelIn> channelsIn;
    std::vector<g::Box> boxes;
    std::vector<OrvelGeometryBox> boxesOut;
    std::vector<int64_t> found;
    std::vector<g::OutlineNode> outline;
    std::vector<OrvelPageChannel> channelsOut;
    OrvelPageChannels channels{};
    std::string message;
};

namespace {

bool isFinite(double v) { return std::isfinite(v); }

// Returns the code as well as storing the text, so a check can refuse in one return statement.
// Storing the text may allocate, which is why the callers run inside guarded.
int refuse(OrvelGeometry* g, const char* why) {
    g->message = why;
    return ORVEL_PAGE_BAD_ARGUMENT;
}

// Checks the page and takes its channels; ORVEL_PAGE_OK or the refusal.
int openPage(OrvelGeometry* g, const OrvelPage* page, const OrvelPageChannels* channels) {
    // A null page is refused here, before the view dereferences it. Null channels are allowed and
    // mean a page without channels.
    if (page == nullptr) return refuse(g, "page is null");
    // The handle is reused, so channels of an earlier call must go first, also when this call
    // brings none.
    g->channelsIn.clear();
    if (channels != nullptr) {
        // The size is tested before the other fields are read, because a caller's smaller struct
        // might not contain them. A larger struct is accepted.
        if (channels->structSize < int64_t(sizeof(OrvelPageChannels)))
            return refuse(g, "channels->structSize is smaller than OrvelPageChannels");
        // A null array is fine with a count of 0; with a count of 2 it would be dereferenced in
        // the loop below.
        if (channels->channelCount < 0 || (channels->channelCount && !channels->channels))
            return refuse(g, "channels->channelCount is negative, or channels->channels null with a count");
        for (int64_t c = 0; c < channels->channelCount; ++c) {
            const OrvelPageChannel& ch = channels->channels[c];
            g->channelsIn.push_back(
                {ch.name, ch.units, ch.kind, ch.scale, ch.values, ch.offsets, ch.origins});
        }
    }
    // open reports success as an empty string and a refusal as its reason, which becomes the
    // handle's message.
    std::string why = g->view.open(*page, g->channelsIn.data(), int64_t(g->channelsIn.size()));
    if (!why.empty()) {
        g->message = why;
        return ORVEL_PAGE_BAD_ARGUMENT;
    }
    return ORVEL_PAGE_OK;
}

// Fills the caller's result from the builder. The names, units and arrays stay in the builder's
// channels and only their addresses are passed on, so the builder must not change while the result
// is in use.
void describe(OrvelGeometry* g, OrvelGeometryPage* out) {
    g->builder.describe(out->page, out->sourceStroke);
    const std::vector<g::ChannelOut>& chs = g->builder.channels();
    // Sized in one go before its address is taken below; growing it afterwards could move the
    // array and leave channels.channels dangling.
    g->channelsOut.resize(chs.size());
    for (size_t c = 0; c < chs.size(); ++c) {
        OrvelPageChannel& o = g->channelsOut[c];
        o = OrvelPageChannel{};
        o.name = chs[c].name.c_str();
        o.units = chs[c].units.c_str();
        o.kind = chs[c].kind;
        o.scale = chs[c].scale;
        o.values = chs[c].values.data();
        o.offsets = chs[c].offsets.data();
        o.origins = chs[c].origins.data();
    }
    g->channels = OrvelPageChannels{};
    // With the size filled in, this struct meets openPage's own size check when it is passed on as
    // input.
    g->channels.structSize = sizeof(OrvelPageChannels);
    g->channels.channelCount = int64_t(chs.size());
    g->channels.channels = g->channelsOut.data();
    // Points into the handle and is set even without channels; the count is then 0.
    out->channels = &g->channels;
}

// Runs an operation with the boundary's guards: checks, memory, the result.
template <class Run>
int guarded(OrvelGeometry* g, Run run) {
    // Without a handle there is nowhere to keep a message, so the code alone tells the caller.
    if (g == nullptr) return ORVEL_PAGE_BAD_ARGUMENT;
    // Cleared first, so that after a successful call no refusal of an earlier one can be read.
    g->message.clear();
    try {
        return run();
    } catch (const std::bad_alloc&) {
        g->message = "out of memory";
        return ORVEL_PAGE_NO_MEMORY;
    } catch (const std::length_error&) {
        // The standard containers throw length_error when asked for more than their maximum size;
        // the caller sees it as running out of memory too.
        g->message = "out of memory";
        return ORVEL_PAGE_NO_MEMORY;
    }
}

// The frame of the operations that produce a page. The caller evaluates parametersOk beforehand,
// without touching the handle, while run uses the handle and is called only after guarded has
// turned a null one away and openPage has set up the view. Because out is emptied before the other
// checks, a refused call leaves an empty page rather than an old result.
template <class Run>
int pageOperation(OrvelGeometry* g, const OrvelPage* page, const OrvelPageChannels* channels,
                  OrvelGeometryPage* out, bool parametersOk, const char* badParameters, Run run) {
    return guarded(g, [&] {
        if (out == nullptr) return refuse(g, "out is null");
        *out = OrvelGeometryPage{};
        if (!parametersOk) return refuse(g, badParameters);
        int r = openPage(g, page, channels);
        if (r != ORVEL_PAGE_OK) return r;
        // False from run has one meaning here, the point limit. Operations without that limit
        // return true from their lambda.
        if (!run()) return refuse(g, "the result would have more than 2^27 points");
        describe(g, out);
        return ORVEL_PAGE_OK;
    });
}

// Masks out the two known bits; whatever remains is an unknown bit and makes the flags invalid.
bool validFlags(int flags) { return (flags & ~(ORVEL_GEOMETRY_TRANSFORMED | ORVEL_GEOMETRY_WIDTHS)) == 0; }

// Views the boxes as a flat run of doubles, four to a box, so box 2 starts at index 8. Null stays
// null, since the boxes are optional for the callers.
const double* asBoxes(const OrvelGeometryBox* boxes) { return boxes ? &boxes->minX : nullptr; }

// The counterpart of pageOperation for hit tests: run leaves its answer in found, and the caller
// gets a pointer into it with the count. Both outputs are reset before the parameters are judged,
// so a refusal gives null and 0. Without a hit the count is 0 and the pointer may be null, so go
// by the count.
template <class Run>
int hitOperation(OrvelGeometry* g, const OrvelPage* page, const int64_t** strokes, int64_t* count,
                 bool parametersOk, const char* badParameters, Run run) {
    return guarded(g, [&] {
        if (strokes == nullptr || count == nullptr) return refuse(g, "strokes or count is null");
        *strokes = nullptr;
        *count = 0;
        if (!parametersOk) return refuse(g, badParameters);
        int r = openPage(g, page, nullptr);
        if (r != ORVEL_PAGE_OK) return r;
        run();
        *strokes = g->found.data();
        *count = int64_t(g->found.size());
        return ORVEL_PAGE_OK;
    });
}

// n counts points, not doubles: for n = 3 it reads xy[0] to xy[5]. The callers place it last in
// their && chain, so that xy is known to be non-null and n to be at most 2^24 before anything is
// read.
bool finitePoints(const double* xy, int64_t n) {
    for (int64_t i = 0; i < 2 * n; ++i)
        if (!isFinite(xy[i])) return false;
    return true;
}

}  // namespace

// asBoxes steps through the array in doubles; padding or a further field would shift every box
// after the first.
static_assert(sizeof(OrvelGeometryBox) == 4 * sizeof(double), "a box is four doubles");
// orvel_geometry_outline returns the internal nodes through a cast, without copying, so both types
// must agree in size and in where the radius lies.
static_assert(sizeof(OrvelGeometryOutlineNode) == sizeof(g::OutlineNode) &&
                  offsetof(OrvelGeometryOutlineNode, radius) == offsetof(g::OutlineNode, radius),
              "an outline node is three doubles");

extern "C" {

// The nothrow form gives null when the handle cannot be allocated, instead of throwing into C
// code.
OrvelGeometry* orvel_geometry_new(void) { return new (std::nothrow) OrvelGeometry; }

// Also ends the life of every result that points into the handle. Null is accepted, as delete
// ignores it.
void orvel_geometry_free(OrvelGeometry* geometry) { delete geometry; }

// The text belongs to the handle and changes with its next operation, so a caller who needs it
// longer must copy it.
const char* orvel_geometry_message(const OrvelGeometry* geometry) {
    return geometry == nullptr ? "" : geometry->message.c_str();
}

int orvel_geometry_bounds(OrvelGeometry* geometry, const OrvelPage* page, int flags,
                          const OrvelGeometryBox** strokeBoxes, OrvelGeometryBox* pageBox) {
    OrvelGeometry* g = geometry;
    return guarded(g, [&] {
        // Both outputs are required. On a later refusal strokeBoxes is null, but pageBox keeps
        // what the caller had in it, as it is written only on success.
        if (strokeBoxes == nullptr || pageBox == nullptr) return refuse(g, "strokeBoxes or pageBox is null");
        *strokeBoxes = nullptr;
        if (!validFlags(flags)) return refuse(g, "flags has an unknown bit");
        int r = openPage(g, page, nullptr);
        if (r != ORVEL_PAGE_OK) return r;
        g::Box all;
        g::strokeBounds(g->view, flags, g->boxes, all);
        // Copied field by field into the public type, one box for each internal box and in the
        // same order.
        g->boxesOut.resize(g->boxes.size());
        for (size_t s = 0; s < g->boxes.size(); ++s)
            g->boxesOut[s] = {g->boxes[s].minX, g->boxes[s].minY, g->boxes[s].maxX, g->boxes[s].maxY};
        *strokeBoxes = g->boxesOut.data();
        *pageBox = {all.minX, all.minY, all.maxX, all.maxY};
        return ORVEL_PAGE_OK;
    });
}

int orvel_geometry_resample(OrvelGeometry* geometry, const OrvelPage* page, const OrvelPageChannels* channels,
                            double spacing, OrvelGeometryPage* out) {
    // The finiteness test also turns away NaN and infinity. The lambda reaches through geometry
    // only when run, after the null check.
    return pageOperation(geometry, page, channels, out, isFinite(spacing) && spacing > 0,
                         "spacing is not a finite number above 0",
                         [&] { return g::resample(geometry->view, spacing, geometry->builder); });
}

int orvel_geometry_resample_count(OrvelGeometry* geometry, const OrvelPage* page,
                                  const OrvelPageChannels* channels, int64_t count, OrvelGeometryPage* out) {
    // The upper bound is 16777216, inclusive. A count within it can still be refused afterwards,
    // when the whole result passes the point limit.
    return pageOperation(geometry, page, channels, out, count >= 1 && count <= (INT64_C(1) << 24),
                         "count is not from 1 to 2^24",
                         [&] { return g::resampleCount(geometry->view, count, geometry->builder); });
}

int orvel_geometry_simplify(OrvelGeometry* geometry, const OrvelPage* page, const OrvelPageChannels* channels,
                            double epsilon, OrvelGeometryPage* out) {
    return pageOperation(geometry, page, channels, out, isFinite(epsilon) && epsilon >= 0,
                         "epsilon is not a finite number of at least 0", [&] {
                             // simplify has no limit to report, so the lambda returns true and the
                             // refusal for too many points cannot occur.
                             g::simplify(geometry->view, epsilon, geometry->builder, geometry->scratch);
                             return true;
                         });
}

int orvel_geometry_smooth(OrvelGeometry* geometry, const OrvelPage* page, const OrvelPageChannels* channels,
                          double amount, int passes, OrvelGeometryPage* out) {
    // Both ends of each range are allowed, so an amount of 0 or 0 passes is a valid request and
    // not an error.
    return pageOperation(geometry, page, channels, out,
                         isFinite(amount) && amount >= 0 && amount <= 1 && passes >= 0 && passes <= 64,
                         "amount is not from 0 to 1, or passes not from 0 to 64", [&] {
                             g::smooth(geometry->view, amount, passes, geometry->builder, geometry->scratch);
                             return true;
                         });
}

int orvel_geometry_erase(OrvelGeometry* geometry, const OrvelPage* page, const OrvelPageChannels* channels,
                         const double* path, int64_t pathCount, double radius, int flags,
                         const OrvelGeometryBox* boxes, OrvelGeometryPage* out) {
    // The order matters: path and pathCount are checked before finitePoints reads the array. Only
    // the transform flag is accepted, so ORVEL_GEOMETRY_WIDTHS, valid for bounds, is refused here.
    bool ok = path != nullptr && pathCount >= 1 && pathCount <= (INT64_C(1) << 24) && isFinite(radius) &&
              radius > 0 && (flags & ~ORVEL_GEOMETRY_TRANSFORMED) == 0 && finitePoints(path, pathCount);
    return pageOperation(
        geometry, page, channels, out, ok,
        "path is null, pathCount not from 1 to 2^24, a point or radius not finite, radius not "
        "above 0, or flags other than ORVEL_GEOMETRY_TRANSFORMED",
        [&] {
            // The eraser is a local holding the caller's path pointer, so path need only stay
            // valid during the call.
            g::Eraser e{path, pathCount, radius, flags, asBoxes(boxes)};
            return g::erase(geometry->view, e, geometry->builder, geometry->scratch);
        });
}

int orvel_geometry_hit_point(OrvelGeometry* geometry, const OrvelPage* page, double x, double y,
                             double distance, int flags, const OrvelGeometryBox* boxes,
                             const int64_t** strokes, int64_t* count) {
    // A distance of 0 is allowed; a negative one is refused.
    bool ok = isFinite(x) && isFinite(y) && isFinite(distance) && distance >= 0 &&
              (flags & ~ORVEL_GEOMETRY_TRANSFORMED) == 0;
    return hitOperation(
        geometry, page, strokes, count, ok,
        "x, y or distance not finite, distance below 0, or flags other than "
        "ORVEL_GEOMETRY_TRANSFORMED",
        [&] {
            g::hitPoint(geometry->view, {x, y}, distance, {flags, asBoxes(boxes)}, geometry->found);
        });
}

int orvel_geometry_hit_rect(OrvelGeometry* geometry, const OrvelPage* page, double minX, double minY,
                            double maxX, double maxY, int flags, const OrvelGeometryBox* boxes,
                            const int64_t** strokes, int64_t* count) {
    // Equal corners pass, so a rectangle may shrink to a line or a point; swapped corners are
    // refused, not reordered.
    bool ok = isFinite(minX) && isFinite(minY) && isFinite(maxX) && isFinite(maxY) && minX <= maxX &&
              minY <= maxY && (flags & ~ORVEL_GEOMETRY_TRANSFORMED) == 0;
    return hitOperation(
        geometry, page, strokes, count, ok,
        "a corner not finite, min above max, or flags other than ORVEL_GEOMETRY_TRANSFORMED", [&] {
            g::hitRect(geometry->view, {minX, minY, maxX, maxY}, {flags, asBoxes(boxes)}, geometry->found);
        });
}

int orvel_geometry_hit_lasso(OrvelGeometry* geometry, const OrvelPage* page, const double* polygon,
                             int64_t polygonCount, int mode, int flags, const OrvelGeometryBox* boxes,
                             const int64_t** strokes, int64_t* count) {
    // Three points are the least that enclose an area. As in erase, the null and count tests come
    // before the points are read.
    bool ok = polygon != nullptr && polygonCount >= 3 && polygonCount <= (INT64_C(1) << 24) &&
              (mode == ORVEL_GEOMETRY_LASSO_WHOLLY || mode == ORVEL_GEOMETRY_LASSO_PARTLY) &&
              (flags & ~ORVEL_GEOMETRY_TRANSFORMED) == 0 && finitePoints(polygon, polygonCount);
    return hitOperation(geometry, page, strokes, count, ok,
                        "polygon null, polygonCount not from 3 to 2^24, a point not finite, mode unknown, or "
                        "flags other than ORVEL_GEOMETRY_TRANSFORMED",
                        [&] {
                            // The mode is one of two values by now, so the comparison turns it
                            // into a flag: true for wholly, false for partly.
                            g::hitLasso(geometry->view, polygon, polygonCount,
                                        mode == ORVEL_GEOMETRY_LASSO_WHOLLY, {flags, asBoxes(boxes)},
                                        geometry->found);
                        });
}

// Works on bare arrays instead of a page, so it does its own checks and never opens the view.
int orvel_geometry_outline(OrvelGeometry* geometry, const double* xy, const double* widths, int64_t count,
                           const OrvelGeometryOutlineNode** nodes, int64_t* nodeCount) {
    OrvelGeometry* g = geometry;
    return guarded(g, [&] {
        if (nodes == nullptr || nodeCount == nullptr) return refuse(g, "nodes or nodeCount is null");
        *nodes = nullptr;
        *nodeCount = 0;
        // Null arrays are accepted when count is 0. The upper limit keeps the index 2 * i + 1 far
        // inside 64 bits.
        if (count < 0 || count > (INT64_C(1) << 31) || (count && (!xy || !widths)))
            return refuse(g, "count is negative or above 2^31, or xy or widths null with a count");
        // Point i lies at xy[2 * i] and xy[2 * i + 1] and has its width at widths[i]; point 3 uses
        // xy[6], xy[7] and widths[3]. A width of 0 passes.
        for (int64_t i = 0; i < count; ++i)
            if (!isFinite(xy[2 * i]) || !isFinite(xy[2 * i + 1]) || !isFinite(widths[i]) || widths[i] < 0)
                return refuse(g, "a point is not finite, or a width not a finite number of at least 0");
        g::strokeOutline(xy, widths, count, g->outline, g->scratch.path);
        static_assert(sizeof(g::OutlineNode) == 3 * sizeof(double), "three doubles");
        *nodes = reinterpret_cast<const OrvelGeometryOutlineNode*>(g->outline.data());
        *nodeCount = int64_t(g->outline.size());
        return ORVEL_PAGE_OK;
    });
}

}  // extern "C"
