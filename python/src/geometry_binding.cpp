// The geometry operations of OrvelGeometry.h for Python: a page's arrays (a
// dict, as Page._arrays() gives them) in, the operation run without the GIL
// on a handle of the thread, and the result as a dict of new arrays (a
// page) or an index array (hit tests).
#include "geometry_binding.h"

#include "channels_in.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OrvelGeometry.h"
#include "OrvelPage.h"

namespace py = pybind11;

namespace orvel_python {

namespace {

// c_style gives contiguous values in row order, so data() can be read as a flat C array; forcecast
// converts other number types. A float64 points array thus becomes a float32 copy, while an array
// that already fits is used in place.
template <typename T>
using Array = py::array_t<T, py::array::c_style | py::array::forcecast>;

// Fetches one array of the page dict and checks its total number of values, not its shape. n is
// the number wanted, and -1 accepts whatever is there.
template <typename T>
Array<T> field(const py::dict& a, const char* name, int64_t n) {
    if (!a.contains(name)) throw py::key_error(name);
    auto array = Array<T>::ensure(a[name]);
    if (!array) throw py::type_error(std::string(name) + ": not an array of numbers");
    if (n >= 0 && array.size() != n)
        throw py::value_error(std::string(name) + ": " + std::to_string(array.size()) + " values, expected " +
                              std::to_string(n));
    return array;
}

OrvelGeometry& threadGeometry() {
    // Operations run with the GIL released, so two Python threads can be inside the library at
    // once; a handle for each thread keeps them from sharing one. It is made on the thread's first
    // call and freed when the thread ends.
    thread_local std::unique_ptr<OrvelGeometry, void (*)(OrvelGeometry*)> g(orvel_geometry_new(),
                                                                            orvel_geometry_free);
    if (!g) throw std::bad_alloc();
    return *g;
}

// A page's arrays held for the call, and the OrvelPage over them.
struct PageArrays {
    py::dict source;
    // page holds bare pointers into these arrays, so they must live as long as page is used. When
    // field had to convert, the member is the only owner of the converted values.
    Array<int64_t> offsets, pressureOffsets, verbOffsets;
    Array<float> points, pressure, attributeFraction, containerFraction, own, transform;
    Array<uint8_t> verbs, tags, attributeFlags, containerFlags;
    Array<int32_t> container, attributeInt, containerTag, containerParent, containerTransform, containerInt;
    OrvelPage page{};

    explicit PageArrays(py::dict a) : source(a) {
        offsets = field<int64_t>(a, "offsets", -1);
        if (offsets.size() < 1) throw py::value_error("offsets: at least one value (0)");
        // Offsets have one value more than there are strokes: [0, 3, 5] means two strokes, with
        // points 0 to 2 and 3 to 4. S is then 2, the other two offset arrays need 3 values, and
        // each per-stroke array needs 2. [0] alone is a page without strokes.
        int64_t S = offsets.size() - 1;
        points = field<float>(a, "points", -1);
        pressure = field<float>(a, "pressure_values", -1);
        pressureOffsets = field<int64_t>(a, "pressure_offsets", S + 1);
        verbs = field<uint8_t>(a, "verbs", -1);
        verbOffsets = field<int64_t>(a, "verb_offsets", S + 1);
        tags = field<uint8_t>(a, "tag", S);
        container = field<int32_t>(a, "container", S);
        attributeFlags = field<uint8_t>(a, "attribute_flags", S);
        attributeInt = field<int32_t>(a, "attribute_int", S);
        attributeFraction = field<float>(a, "attribute_fraction", S);
        containerTag = field<int32_t>(a, "container_tag", -1);
        int64_t C = containerTag.size();
        containerParent = field<int32_t>(a, "container_parent", C);
        containerTransform = field<int32_t>(a, "container_transform", C);
        containerFlags = field<uint8_t>(a, "container_attribute_flags", C);
        containerInt = field<int32_t>(a, "container_attribute_int", C);
        containerFraction = field<float>(a, "container_attribute_fraction", C);
        own = field<float>(a, "transform_own", -1);
        // Only the total is checked, so (n, 2) and a flat array of 2n values both pass; 10 floats
        // are 5 points.
        if (points.size() % 2 != 0) throw py::value_error("points: not whole (x, y) pairs");
        if (own.size() % 6 != 0) throw py::value_error("transform_own: not whole rows of six");
        page.strokeCount = S;
        page.pointCount = points.size() / 2;
        page.pressureCount = pressure.size();
        page.verbCount = verbs.size();
        page.containerCount = C;
        page.transformCount = own.size() / 6;
        page.points = points.data();
        page.pressure = pressure.data();
        page.verbs = verbs.data();
        page.pointOffsets = offsets.data();
        page.pressureOffsets = pressureOffsets.data();
        page.verbOffsets = verbOffsets.data();
        page.tags = tags.data();
        page.strokeContainer = container.data();
        page.attributeFlags = attributeFlags.data();
        page.attributeInt = attributeInt.data();
        page.attributeFraction = attributeFraction.data();
        page.containerTag = containerTag.data();
        page.containerParent = containerParent.data();
        page.containerTransform = containerTransform.data();
        page.containerAttributeFlags = containerFlags.data();
        page.containerAttributeInt = containerInt.data();
        page.containerAttributeFraction = containerFraction.data();
        page.transformOwn = own.data();
    }
};

void raiseFor(int result, OrvelGeometry& g) {
    // Memory trouble becomes MemoryError, all else ValueError with the handle's message. g must
    // therefore be the handle the operation has just run on.
    if (result == ORVEL_PAGE_NO_MEMORY) throw std::bad_alloc();
    if (result != ORVEL_PAGE_OK) throw py::value_error(orvel_geometry_message(&g));
}

// Copies n values into a new array. n counts values, not rows, so a shape passed along must
// multiply out to n, as {pointCount, 2} does with 2 * pointCount; without a shape the result has
// one dimension.
template <typename T>
py::array copyOf(const T* data, int64_t n, std::vector<py::ssize_t> shape = {}) {
    if (shape.empty()) shape = {py::ssize_t(n)};
    py::array_t<T> out(shape);
    // data may be null when there is nothing to copy, and memcpy must not be given a null pointer
    // even for 0 bytes.
    if (n) std::memcpy(out.mutable_data(), data, size_t(n) * sizeof(T));
    return out;
}

// Rows of `rows` (per input stroke, `width` values each) picked by source stroke.
template <typename T>
py::array pick(const py::dict& in, const char* name, const int64_t* source, int64_t n, py::ssize_t width) {
    // This is the first check of these input arrays, because PageArrays does not read them; the
    // loop below tests each index before copying its row.
    Array<T> rows = Array<T>::ensure(in[name]);
    if (!rows) throw py::type_error(std::string(name) + ": not an array of numbers");
    std::vector<py::ssize_t> shape = {py::ssize_t(n)};
    if (width > 1) shape.push_back(width);
    py::array_t<T> out(shape);
    T* o = out.mutable_data();
    const T* r = rows.data();
    // Rows in the input by its total size: 12 values at width 6 are 2 rows, so source indices 0
    // and 1 are allowed. An index may occur several times, and its row is then copied for each
    // result stroke.
    py::ssize_t have = rows.size() / (width > 0 ? width : 1);
    for (int64_t s = 0; s < n; ++s) {
        if (source[s] < 0 || source[s] >= have) throw py::value_error(std::string(name) + ": too short");
        std::memcpy(o + s * width, r + source[s] * width, size_t(width) * sizeof(T));
    }
    return out;
}

// The input's channels for the geometry, which takes every channel's origins
// (those given as None are all 0).
struct GeometryChannels {
    ChannelsIn in;
    // A copy of in.entries whose null origins can be filled in. The other pointers still come from
    // in, which therefore has to live beside it.
    std::vector<OrvelPageChannel> entries;
    // One zero per stroke, shared by the channels that have no origins.
    std::vector<int64_t> zeros;
    OrvelPageChannels all{};

    // all points into entries, and entries may point into zeros, so the object is used where it
    // was built: a copy would keep pointers into the first one.
    GeometryChannels(const py::object& channels, int64_t strokes)
        : in(channels, strokes), entries(in.entries), zeros(size_t(strokes), 0) {
        for (OrvelPageChannel& c : entries)
            if (!c.origins) c.origins = zeros.data();
        all.structSize = sizeof all;
        all.channelCount = int64_t(entries.size());
        all.channels = entries.data();
    }
};

// A result's channels as PageChannel._parts() gives them: (name, kind, units,
// scale, values, offsets, origins) each, the arrays copied.
py::list channelsOut(const OrvelPageChannels* channels, int64_t strokes) {
    py::list out;
    for (int64_t k = 0; channels && k < channels->channelCount; ++k) {
        const OrvelPageChannel& c = channels->channels[k];
        // The last offset is the number of values over all strokes: with offsets [0, 4, 9] for two
        // strokes, 9 values are copied.
        const int64_t n = c.offsets[strokes];
        py::array values = c.kind == ORVEL_CHANNEL_INT32 ? copyOf(static_cast<const int32_t*>(c.values), n)
                                                         : copyOf(static_cast<const float*>(c.values), n);
        out.append(py::make_tuple(py::str(c.name), c.kind, py::str(c.units), c.scale, values,
                                  copyOf(c.offsets, strokes + 1), copyOf(c.origins, strokes)));
    }
    return out;
}

// A result page as Page's arrays: per-stroke values of its source strokes.
py::dict resultDict(const OrvelGeometryPage& r, const py::dict& in) {
    const OrvelPage& p = r.page;
    py::dict d;
    d["points"] = copyOf(p.points, 2 * p.pointCount, {py::ssize_t(p.pointCount), 2});
    py::array_t<float> perPoint(py::ssize_t(p.pointCount));
    float* z = perPoint.mutable_data();
    for (int64_t s = 0; s < p.strokeCount; ++s) {
        // A stroke whose pressure count equals its point count gets its values point for point;
        // otherwise, say 5 points with 1 pressure, each of its points gets NaN. The unexpanded
        // values still go out as pressure_values.
        int64_t n = p.pointOffsets[s + 1] - p.pointOffsets[s],
                m = p.pressureOffsets[s + 1] - p.pressureOffsets[s];
        for (int64_t k = 0; k < n; ++k)
            z[p.pointOffsets[s] + k] = m == n ? p.pressure[p.pressureOffsets[s] + k] : NAN;
    }
    d["pressure"] = perPoint;
    d["pressure_values"] = copyOf(p.pressure, p.pressureCount);
    d["pressure_offsets"] = copyOf(p.pressureOffsets, p.strokeCount + 1);
    d["verbs"] = copyOf(p.verbs, p.verbCount);
    d["verb_offsets"] = copyOf(p.verbOffsets, p.strokeCount + 1);
    d["offsets"] = copyOf(p.pointOffsets, p.strokeCount + 1);
    d["tag"] = copyOf(p.tags, p.strokeCount);
    d["container"] = copyOf(p.strokeContainer, p.strokeCount);
    d["attribute_flags"] = copyOf(p.attributeFlags, p.strokeCount);
    d["attribute_int"] = copyOf(p.attributeInt, p.strokeCount);
    d["attribute_fraction"] = copyOf(p.attributeFraction, p.strokeCount);
    // These four are not passed to the operation, so they are taken from the input dict by the
    // stroke each result stroke came from.
    d["color"] = pick<int32_t>(in, "color", r.sourceStroke, p.strokeCount, 1);
    d["alpha"] = pick<int32_t>(in, "alpha", r.sourceStroke, p.strokeCount, 1);
    d["width"] = pick<float>(in, "width", r.sourceStroke, p.strokeCount, 1);
    d["transform"] = pick<double>(in, "transform", r.sourceStroke, p.strokeCount, 6);
    d["container_tag"] = copyOf(p.containerTag, p.containerCount);
    d["container_parent"] = copyOf(p.containerParent, p.containerCount);
    d["container_transform"] = copyOf(p.containerTransform, p.containerCount);
    d["container_attribute_flags"] = copyOf(p.containerAttributeFlags, p.containerCount);
    d["container_attribute_int"] = copyOf(p.containerAttributeInt, p.containerCount);
    d["container_attribute_fraction"] = copyOf(p.containerAttributeFraction, p.containerCount);
    d["transform_own"] = copyOf(p.transformOwn, 6 * p.transformCount, {py::ssize_t(p.transformCount), 6});
    d["source_stroke"] = copyOf(r.sourceStroke, p.strokeCount);
    d["channels"] = channelsOut(r.channels, p.strokeCount);
    return d;
}

using PageOperation =
    std::function<int(OrvelGeometry*, const OrvelPage*, const OrvelPageChannels*, OrvelGeometryPage*)>;

// Everything that touches Python happens before or after the inner scope: the arrays are converted
// first, and the result is copied once the GIL is back. in and ch stay alive throughout and keep
// the memory that op reads allocated.
py::dict runOnPage(py::dict arrays, py::object channels, const PageOperation& op) {
    PageArrays in(arrays);
    GeometryChannels ch(channels, in.page.strokeCount);
    OrvelGeometry& g = threadGeometry();
    OrvelGeometryPage out{};
    int result;
    {
        py::gil_scoped_release release;
        result = op(&g, &in.page, &ch.all, &out);
    }
    raiseFor(result, g);
    return resultDict(out, arrays);
}

using HitOperation = std::function<int(OrvelGeometry*, const OrvelPage*, const int64_t**, int64_t*)>;

// Same order of steps as runOnPage, for operations that return indices. found is not freed here;
// its count values are copied to a new array.
py::array runHit(py::dict arrays, const HitOperation& op) {
    PageArrays in(arrays);
    OrvelGeometry& g = threadGeometry();
    const int64_t* found = nullptr;
    int64_t count = 0;
    int result;
    {
        py::gil_scoped_release release;
        result = op(&g, &in.page, &found, &count);
    }
    raiseFor(result, g);
    return copyOf(found, count);
}

Array<double> pointsArg(py::object o, const char* name) {
    auto a = Array<double>::ensure(o);
    // An even total is all that is asked, so a flat array passes as well as (n, 2), and no points
    // at all is accepted.
    if (!a || a.size() % 2 != 0) throw py::value_error(std::string(name) + ": not (x, y) pairs of numbers");
    return a;
}

}  // namespace

// Each function converts its arguments, runs one library operation through the helpers above and
// raises for its result code. Numbers such as radius or epsilon go to the library as given.
void bindGeometry(py::module_& m) {
    m.def(
        "geometry_bounds",
        [](py::dict arrays, int flags) {
            PageArrays in(arrays);
            OrvelGeometry& g = threadGeometry();
            const OrvelGeometryBox* boxes = nullptr;
            OrvelGeometryBox all{};
            int result;
            {
                py::gil_scoped_release release;
                result = orvel_geometry_bounds(&g, &in.page, flags, &boxes, &all);
            }
            raiseFor(result, g);
            static_assert(sizeof(OrvelGeometryBox) == 4 * sizeof(double), "four doubles");
            // The boxes are read as one flat run of doubles starting at the first minX, which the
            // size check above backs: three strokes give 12 values, shaped (3, 4). The box of the
            // whole page follows as 4 values.
            return py::make_tuple(
                copyOf(&boxes->minX, 4 * in.page.strokeCount, {py::ssize_t(in.page.strokeCount), 4}),
                copyOf(&all.minX, 4));
        },
        py::arg("arrays"), py::arg("flags"));
    m.def(
        "geometry_resample",
        [](py::dict arrays, py::object channels, double spacing, int64_t count) {
            return runOnPage(
                arrays, channels,
                [=](OrvelGeometry* g, const OrvelPage* p, const OrvelPageChannels* c, OrvelGeometryPage* o) {
                    // A positive count wins and spacing is then ignored; to resample by spacing,
                    // pass a count of 0 or less.
                    return count > 0 ? orvel_geometry_resample_count(g, p, c, count, o)
                                     : orvel_geometry_resample(g, p, c, spacing, o);
                });
        },
        py::arg("arrays"), py::arg("channels"), py::arg("spacing"), py::arg("count"));
    m.def(
        "geometry_simplify",
        [](py::dict arrays, py::object channels, double epsilon) {
            return runOnPage(
                arrays, channels,
                [=](OrvelGeometry* g, const OrvelPage* p, const OrvelPageChannels* c, OrvelGeometryPage* o) {
                    return orvel_geometry_simplify(g, p, c, epsilon, o);
                });
        },
        py::arg("arrays"), py::arg("channels"), py::arg("epsilon"));
    m.def(
        "geometry_smooth",
        [](py::dict arrays, py::object channels, double amount, int passes) {
            return runOnPage(
                arrays, channels,
                [=](OrvelGeometry* g, const OrvelPage* p, const OrvelPageChannels* c, OrvelGeometryPage* o) {
                    return orvel_geometry_smooth(g, p, c, amount, passes, o);
                });
        },
        py::arg("arrays"), py::arg("channels"), py::arg("amount"), py::arg("passes"));
    m.def(
        "geometry_erase",
        [](py::dict arrays, py::object channels, py::object path, double radius, int flags) {
            // Converted here, with the GIL held; the lambda refers to xy by reference, which works
            // because runOnPage calls it before it returns. The library is given the number of
            // points, half the number of values.
            Array<double> xy = pointsArg(path, "path");
            return runOnPage(
                arrays, channels,
                [&](OrvelGeometry* g, const OrvelPage* p, const OrvelPageChannels* c, OrvelGeometryPage* o) {
                    return orvel_geometry_erase(g, p, c, xy.data(), xy.size() / 2, radius, flags, nullptr, o);
                });
        },
        py::arg("arrays"), py::arg("channels"), py::arg("path"), py::arg("radius"), py::arg("flags"));
    m.def(
        "geometry_hit_point",
        [](py::dict arrays, double x, double y, double distance, int flags) {
            return runHit(arrays, [=](OrvelGeometry* g, const OrvelPage* p, const int64_t** s, int64_t* n) {
                return orvel_geometry_hit_point(g, p, x, y, distance, flags, nullptr, s, n);
            });
        },
        py::arg("arrays"), py::arg("x"), py::arg("y"), py::arg("distance"), py::arg("flags"));
    m.def(
        "geometry_hit_rect",
        [](py::dict arrays, double x0, double y0, double x1, double y1, int flags) {
            return runHit(arrays, [=](OrvelGeometry* g, const OrvelPage* p, const int64_t** s, int64_t* n) {
                return orvel_geometry_hit_rect(g, p, x0, y0, x1, y1, flags, nullptr, s, n);
            });
        },
        py::arg("arrays"), py::arg("x0"), py::arg("y0"), py::arg("x1"), py::arg("y1"), py::arg("flags"));
    m.def(
        "geometry_hit_lasso",
        [](py::dict arrays, py::object polygon, bool wholly, int flags) {
            // As with the eraser path, xy outlives the call that uses it.
            Array<double> xy = pointsArg(polygon, "polygon");
            return runHit(arrays, [&](OrvelGeometry* g, const OrvelPage* p, const int64_t** s, int64_t* n) {
                return orvel_geometry_hit_lasso(
                    g, p, xy.data(), xy.size() / 2,
                    wholly ? ORVEL_GEOMETRY_LASSO_WHOLLY : ORVEL_GEOMETRY_LASSO_PARTLY, flags, nullptr, s, n);
            });
        },
        py::arg("arrays"), py::arg("polygon"), py::arg("wholly"), py::arg("flags"));
}

}  // namespace orvel_python
