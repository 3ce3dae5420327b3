// orvel.read_arrays and orvel.write_arrays: the library's bulk page reader and
// writer (include/OrvelPage.h) behind numpy arrays. The read runs on a reader
// from a pool, whose arrays the page's numpy arrays are views into (warm reads
// need no fresh memory), without the GIL when it is long enough for threads
// to gain from reading side by side.
#include "page_binding.h"

#include "buffers.h"
#include "channels_in.h"
#include "parser_owner.h"

#include <OrvelPage.h>
#include <pybind11/numpy.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace py = pybind11;

namespace orvel_python {

namespace {

struct ReaderDeleter {
    void operator()(OrvelPageReader* r) const { orvel_page_reader_free(r); }
};
struct WriterDeleter {
    void operator()(OrvelPageWriter* w) const { orvel_page_writer_free(w); }
};

OrvelPageWriter& threadWriter() {
    thread_local std::unique_ptr<OrvelPageWriter, WriterDeleter> writer(orvel_page_writer_new());
    if (!writer) throw std::bad_alloc();
    return *writer;
}

// A bytes-like argument held for the call (None: empty): any buffer, in the
// order of its items (BorrowedBytes copies one that is not a single run).
struct Bytes {
    BorrowedBytes held;

    Bytes(const py::object& o, const char* name) {
        if (!o.is_none() && !PyObject_CheckBuffer(o.ptr())) {
            throw py::type_error(std::string(name) + " must be a bytes-like object, not " +
                                 std::string(py::str(o.get_type().attr("__name__"))));
        }
        if (!held.take(o.ptr(), name)) throw py::error_already_set();
    }
    const uint8_t* data() const { return held.data(); }
    int64_t size() const { return static_cast<int64_t>(held.size()); }
};

// The text pool, as aligned 16-bit units; an odd byte count is a damaged pool.
struct Texts {
    TextUnits held;

    explicit Texts(const py::object& o) {
        if (!o.is_none() && !PyObject_CheckBuffer(o.ptr())) {
            throw py::type_error("texts must be a bytes-like object, not " +
                                 std::string(py::str(o.get_type().attr("__name__"))));
        }
        if (!held.take(o.ptr(), "texts")) throw py::error_already_set();
    }
};

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Storage kept grown from one page to the next (no value-initialising
// resize: every element is written before it is read).
template <typename T>
class Grown {
public:
    T* take(int64_t n) {
        size_t want = n > 0 ? static_cast<size_t>(n) : 1;
        if (want > capacity_) {
            data_.reset(new T[want]);
            capacity_ = want;
        }
        return data_.get();
    }

private:
    std::unique_ptr<T[]> data_;
    size_t capacity_ = 0;
};

// A reader and the per-stroke arrays made from its page: the numpy arrays
// of a Page are views into one slot, which goes back to the pool when the
// last of them goes. Warm slots read a document without fresh memory (and
// so without page faults); a page that is kept holds its slot.
struct Slot {
    std::unique_ptr<OrvelPageReader, ReaderDeleter> reader{orvel_page_reader_new()};
    Grown<float> pressure;  // beside each point
    Grown<int32_t> color;
    Grown<int32_t> alpha;
    Grown<float> width;
    Grown<double> transform;  // six per stroke
    size_t held = 0;          // about what the reader and the arrays hold for the last page
};

// Free slots, taken and given back with the GIL held (a page's arrays go
// under the GIL), so that the pool needs no lock of its own. As many stay as
// a few batches of pages in a few threads take (read_pages), within a
// budget of the memory they hold; the rest are freed as they come back.
constexpr size_t kKeptSlots = 256;
constexpr size_t kKeptBytes = size_t{256} << 20;

struct FreeSlots {
    std::vector<std::unique_ptr<Slot>> slots;
    size_t bytes = 0;  // what they held for their last pages
    FreeSlots() { slots.reserve(kKeptSlots); }
};

FreeSlots& freeSlots() {
    static auto* pool = new FreeSlots();  // outlives the interpreter's teardown
    return *pool;
}

std::unique_ptr<Slot> takeSlot() {
    FreeSlots& pool = freeSlots();
    if (!pool.slots.empty()) {
        std::unique_ptr<Slot> s = std::move(pool.slots.back());
        pool.slots.pop_back();
        pool.bytes -= s->held;
        return s;
    }
    auto s = std::make_unique<Slot>();
    if (!s->reader) throw std::bad_alloc();
    return s;
}

void giveBack(void* p) noexcept {
    std::unique_ptr<Slot> s(static_cast<Slot*>(p));
    FreeSlots& pool = freeSlots();
    if (pool.slots.size() < kKeptSlots && pool.bytes + s->held <= kKeptBytes) {
        pool.bytes += s->held;
        pool.slots.push_back(std::move(s));  // within the reserved room
    }
}

template <typename T>
py::array viewOf(const py::object& base, const T* data, std::initializer_list<ssize_t> shape) {
    // The slot's storage is ours until the slot goes back: writable views.
    return py::array_t<T>(std::vector<ssize_t>(shape), const_cast<T*>(data), base);
}

// True when every stroke has one pressure value per point: the pressure
// beside the points is then the pressure as stored.
bool pressurePerPoint(const OrvelPage& page) {
    if (page.pressureCount != page.pointCount) return false;
    for (int64_t s = 0; s <= page.strokeCount; ++s) {
        if (page.pressureOffsets[s] != page.pointOffsets[s]) return false;
    }
    return true;
}

// The per-stroke arrays of the page (and the pressure beside each point,
// when it is not the pressure as stored), into the slot's storage.
void derive(const OrvelPage& page, Slot& slot, bool pressureStored) {
    const int64_t S = page.strokeCount;
    float* z = pressureStored ? nullptr : slot.pressure.take(page.pointCount);
    int32_t* c = slot.color.take(S);
    int32_t* a = slot.alpha.take(S);
    float* w = slot.width.take(S);
    double* t = slot.transform.take(6 * S);
    const double kNoTransform = std::numeric_limits<double>::quiet_NaN();
    for (int64_t s = 0; s < S; ++s) {
        if (z != nullptr) {
            int64_t p0 = page.pointOffsets[s], n = page.pointOffsets[s + 1] - p0;
            int64_t z0 = page.pressureOffsets[s], m = page.pressureOffsets[s + 1] - z0;
            // NaN where the stroke has none (or not one per point;
            // pressure_values and pressure_offsets keep it).
            if (m == n && n != 0) {
                std::memcpy(z + p0, page.pressure + z0, static_cast<size_t>(n) * sizeof(float));
            } else {
                for (int64_t k = 0; k < n; ++k) z[p0 + k] = kNaN;
            }
        }
        uint8_t flags = page.attributeFlags[s];
        uint32_t v = static_cast<uint32_t>(page.attributeInt[s]);
        bool hasInt = (flags & ORVEL_PAGE_HAS_INT) != 0;
        c[s] = hasInt ? static_cast<int32_t>(v & 0xFFFFFFu) : -1;
        a[s] = hasInt ? static_cast<int32_t>(v >> 24) : -1;
        w[s] = (flags & ORVEL_PAGE_HAS_FRACTION) != 0 ? page.attributeFraction[s] : kNaN;
        int32_t e = page.strokeTransform[s];
        double* row = t + 6 * s;
        if (e >= 0) {
            std::memcpy(row, page.transformMatrix + 6 * e, 6 * sizeof(double));
        } else {
            for (int k = 0; k < 6; ++k) row[k] = kNoTransform;
        }
    }
}

}  // namespace

namespace {

// The page of one read: its slot until the view goes (the numpy arrays made
// from it hold the view), its arrays made on demand.
class PageView {
public:
    PageView(std::unique_ptr<Slot> slot, const OrvelPage& page, const OrvelPageChannels& channels,
             bool pressureStored)
        : slot_(std::move(slot)), page_(page), channels_(channels), pressureStored_(pressureStored) {}
    ~PageView() { giveBack(slot_.release()); }
    PageView(const PageView&) = delete;
    PageView& operator=(const PageView&) = delete;

    // Array `field` of the page, in the order of Page's fields (python/orvel/_page.py).
    py::array array(const py::object& self, int field) const {
        const OrvelPage& p = page_;
        Slot& k = *slot_;
        const ssize_t S = static_cast<ssize_t>(p.strokeCount), N = static_cast<ssize_t>(p.pointCount);
        const ssize_t C = static_cast<ssize_t>(p.containerCount), T = static_cast<ssize_t>(p.transformCount);
        switch (field) {
            case 0:
                return viewOf(self, p.points, {N, 2});
            case 1:
                return viewOf(self, pressureStored_ ? p.pressure : k.pressure.take(N), {N});
            case 2:
                return viewOf(self, p.verbs, {static_cast<ssize_t>(p.verbCount)});
            case 3:
                return viewOf(self, p.pointOffsets, {S + 1});
            case 4:
                return viewOf(self, p.verbOffsets, {S + 1});
            case 5:
                return viewOf(self, p.pressure, {static_cast<ssize_t>(p.pressureCount)});
            case 6:
                return viewOf(self, p.pressureOffsets, {S + 1});
            case 7:
                return viewOf(self, p.tags, {S});
            case 8:
                return viewOf(self, p.strokeContainer, {S});
            case 9:
                return viewOf(self, k.color.take(S), {S});
            case 10:
                return viewOf(self, k.alpha.take(S), {S});
            case 11:
                return viewOf(self, k.width.take(S), {S});
            case 12:
                return viewOf(self, k.transform.take(6 * S), {S, 6});
            case 13:
                return viewOf(self, p.attributeFlags, {S});
            case 14:
                return viewOf(self, p.attributeInt, {S});
            case 15:
                return viewOf(self, p.attributeFraction, {S});
            case 16:
                return viewOf(self, p.containerTag, {C});
            case 17:
                return viewOf(self, p.containerParent, {C});
            case 18:
                return viewOf(self, p.containerTransform, {C});
            case 19:
                return viewOf(self, p.containerAttributeFlags, {C});
            case 20:
                return viewOf(self, p.containerAttributeInt, {C});
            case 21:
                return viewOf(self, p.containerAttributeFraction, {C});
            case 22:
                return viewOf(self, p.transformOwn, {T, 6});
            default:
                throw py::index_error("no such page array");
        }
    }

    // The page's channels: (name, kind, units, scale, values, offsets,
    // origins) each, the arrays views held by this object.
    py::list channels(const py::object& self) const {
        py::list out;
        const ssize_t S = static_cast<ssize_t>(page_.strokeCount);
        for (int64_t c = 0; c < channels_.channelCount; ++c) {
            const OrvelPageChannel& ch = channels_.channels[c];
            const ssize_t n = static_cast<ssize_t>(ch.offsets[S]);
            py::array values = ch.kind == ORVEL_CHANNEL_INT32 ? viewOf(self, valuesOf<int32_t>(ch), {n})
                                                              : viewOf(self, valuesOf<float>(ch), {n});
            out.append(py::make_tuple(py::str(ch.name), ch.kind, py::str(ch.units), ch.scale, values,
                                      viewOf(self, ch.offsets, {S + 1}), viewOf(self, ch.origins, {S})));
        }
        return out;
    }

private:
    template <typename T>
    static const T* valuesOf(const OrvelPageChannel& ch) {
        static const T none{};  // a channel without values still gets a pointer
        return ch.values != nullptr ? static_cast<const T*>(ch.values) : &none;
    }

    std::unique_ptr<Slot> slot_;
    OrvelPage page_;
    OrvelPageChannels channels_;
    bool pressureStored_;
};

}  // namespace

namespace {

// One document of a read and what its read gave.
struct PageRead {
    std::unique_ptr<Slot> slot;
    OrvelPage page{};
    OrvelPageChannels channels{};
    int result = ORVEL_PAGE_OK;
    bool pressureStored = false;

    void run(const Bytes& doc, const Bytes& image, const Texts& text) {
        result = orvel_page_read(slot->reader.get(), doc.data(), doc.size(), image.data(), image.size(),
                                 text.held.units(), text.held.count(), &page);
        if (result == ORVEL_PAGE_OK) {
            channels.structSize = sizeof channels;
            result = orvel_page_reader_channels(slot->reader.get(), &channels);
        }
        if (result == ORVEL_PAGE_OK) {
            pressureStored = pressurePerPoint(page);
            derive(page, *slot, pressureStored);
            slot->held = static_cast<size_t>(12 * page.pointCount + 4 * page.pressureCount + page.verbCount +
                                             104 * page.strokeCount + 88 * page.containerCount);
        }
    }

    // The page's view, or the failure as (code, message, offset, in_image_pool).
    py::object finish() {
        if (result == ORVEL_PAGE_OK) {
            return py::cast(std::make_unique<PageView>(std::move(slot), page, channels, pressureStored));
        }
        OrvelPageReader* reader = slot->reader.get();
        py::object failure;
        if (result != ORVEL_PAGE_NO_MEMORY) {
            int64_t offset = orvel_page_reader_offset(reader);
            failure = py::make_tuple(result, std::string(orvel_page_reader_message(reader)),
                                     offset < 0 ? py::object(py::none()) : py::object(py::int_(offset)),
                                     orvel_page_reader_offset_in_images(reader) != 0);
        }
        giveBack(slot.release());
        if (!failure) throw std::bad_alloc();
        return failure;
    }
};

struct Inputs {
    Bytes doc, image;
    Texts text;
    Inputs(py::object data, py::object images, py::object texts)
        : doc(checked(std::move(data)), "a document"), image(images, "images"), text(texts) {}
    static py::object checked(py::object data) {
        if (data.is_none()) throw py::type_error("a document must be a bytes-like object, not None");
        return data;
    }
};

// The bytes a read of these inputs goes through.
size_t bytesOf(const Inputs& in) {
    return static_cast<size_t>(in.doc.size() + in.image.size()) +
           2 * static_cast<size_t>(in.text.held.count());
}

}  // namespace

py::object readPageArrays(py::object data, py::object images, py::object texts) {
    Inputs in(std::move(data), std::move(images), std::move(texts));
    PageRead read;
    read.slot = takeSlot();
    {
        ReleaseGilFor release(bytesOf(in));
        read.run(in.doc, in.image, in.text);
    }
    return read.finish();
}

py::list readPageArraysMany(py::sequence documents) {
    // Every document is held and given a slot first, then all are read in one
    // stretch without the GIL (when the batch is long enough to gain from it):
    // threads that each read a batch take the GIL twice a batch rather than
    // twice a document.
    std::vector<Inputs> inputs;
    inputs.reserve(documents.size());
    for (py::handle item : documents) {
        if (py::isinstance<py::tuple>(item)) {
            auto t = py::reinterpret_borrow<py::tuple>(item);
            if (t.size() != 3)
                throw py::type_error("a document with its pools is a tuple (data, images, texts)");
            inputs.emplace_back(t[0], t[1], t[2]);
        } else {
            inputs.emplace_back(py::reinterpret_borrow<py::object>(item), py::none(), py::none());
        }
    }
    std::vector<PageRead> reads(inputs.size());
    size_t bytes = 0;
    for (const Inputs& in : inputs) bytes += bytesOf(in);
    for (PageRead& r : reads) r.slot = takeSlot();
    {
        ReleaseGilFor release(bytes);
        for (size_t k = 0; k < reads.size(); ++k)
            reads[k].run(inputs[k].doc, inputs[k].image, inputs[k].text);
    }
    py::list out(reads.size());
    for (size_t k = 0; k < reads.size(); ++k) out[k] = reads[k].finish();
    return out;
}

namespace {

template <typename T>
py::array_t<T, py::array::c_style | py::array::forcecast> field(const py::dict& a, const char* name,
                                                                int64_t n) {
    if (!a.contains(name)) throw py::key_error(name);
    auto array = py::array_t<T, py::array::c_style | py::array::forcecast>::ensure(a[name]);
    if (!array) throw py::type_error(std::string(name) + ": not an array of numbers");
    if (n >= 0 && array.size() != n) {
        throw py::value_error(std::string(name) + ": " + std::to_string(array.size()) + " values, expected " +
                              std::to_string(n));
    }
    return array;
}

}  // namespace

namespace {

py::tuple fitTuple(const OrvelPageFit& f) { return py::make_tuple(f.exponent, f.scale, f.tx, f.ty, f.step); }

}  // namespace

py::object fitPoints(py::object points, double resolution) {
    auto xy = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(points);
    if (!xy) throw py::type_error("points: not an array of numbers");
    if (xy.size() % 2 != 0) throw py::value_error("points: not whole (x, y) pairs");
    OrvelPageFit fit{};
    fit.structSize = sizeof fit;
    int result;
    {
        py::gil_scoped_release release;
        result = orvel_page_fit(xy.data(), xy.size() / 2, resolution, &fit);
    }
    if (result == ORVEL_PAGE_BAD_ARGUMENT)
        throw py::value_error("points: every coordinate must be finite, and resolution finite and 0 or more");
    if (result == ORVEL_PAGE_TOO_LARGE)
        throw py::value_error("points: the ink spans more than a transform of 32-bit floats holds");
    if (result != ORVEL_PAGE_OK) throw std::bad_alloc();
    return fitTuple(fit);
}

py::object writePageArrays(py::dict a, py::object channelsIn, bool fitted) {
    auto offsets = field<int64_t>(a, "offsets", -1);
    if (offsets.size() < 1) throw py::value_error("offsets: at least one value (0)");
    const int64_t S = offsets.size() - 1;
    // Fitted, the points are real coordinates (doubles), and the page's floats are not read.
    py::array_t<float, py::array::c_style | py::array::forcecast> points;
    py::array_t<double, py::array::c_style | py::array::forcecast> realPoints;
    if (fitted) {
        realPoints = field<double>(a, "points", -1);
    } else {
        points = field<float>(a, "points", -1);
    }
    const int64_t coordinates = fitted ? realPoints.size() : points.size();
    auto pressureValues = field<float>(a, "pressure_values", -1);
    auto pressureOffsets = field<int64_t>(a, "pressure_offsets", S + 1);
    auto verbs = field<uint8_t>(a, "verbs", -1);
    auto verbOffsets = field<int64_t>(a, "verb_offsets", S + 1);
    auto tags = field<uint8_t>(a, "tag", S);
    auto container = field<int32_t>(a, "container", S);
    auto containerTag = field<int32_t>(a, "container_tag", -1);
    const int64_t C = containerTag.size();
    auto containerParent = field<int32_t>(a, "container_parent", C);
    auto containerTransform = field<int32_t>(a, "container_transform", C);
    auto flags = field<uint8_t>(a, "container_attribute_flags", C);
    auto ints = field<int32_t>(a, "container_attribute_int", C);
    auto fractions = field<float>(a, "container_attribute_fraction", C);
    auto own = field<float>(a, "transform_own", -1);
    if (coordinates % 2 != 0) throw py::value_error("points: not whole (x, y) pairs");
    if (own.size() % 6 != 0) throw py::value_error("transform_own: not whole rows of six");
    OrvelPage page{};
    page.strokeCount = S;
    page.pointCount = coordinates / 2;
    page.pressureCount = pressureValues.size();
    page.verbCount = verbs.size();
    page.containerCount = C;
    page.transformCount = own.size() / 6;
    page.points = fitted ? nullptr : points.data();
    page.pressure = pressureValues.data();
    page.verbs = verbs.data();
    page.pointOffsets = offsets.data();
    page.pressureOffsets = pressureOffsets.data();
    page.verbOffsets = verbOffsets.data();
    page.tags = tags.data();
    page.strokeContainer = container.data();
    page.containerTag = containerTag.data();
    page.containerParent = containerParent.data();
    page.containerTransform = containerTransform.data();
    page.containerAttributeFlags = flags.data();
    page.containerAttributeInt = ints.data();
    page.containerAttributeFraction = fractions.data();
    page.transformOwn = own.data();
    ChannelsIn channels(channelsIn, S);
    OrvelPageWriter& writer = threadWriter();
    OrvelPageDocument doc{};
    OrvelPageFit fit{};
    fit.structSize = sizeof fit;
    int result;
    {
        py::gil_scoped_release release;
        result = fitted
                     ? orvel_page_write_fitted(&writer, &page, realPoints.data(), &channels.all, &fit, &doc)
                     : orvel_page_write_channels(&writer, &page, &channels.all, &doc);
    }
    if (result == ORVEL_PAGE_NO_MEMORY) throw std::bad_alloc();
    if (result != ORVEL_PAGE_OK) throw py::value_error(orvel_page_writer_message(&writer));
    py::bytes data(reinterpret_cast<const char*>(doc.data), static_cast<size_t>(doc.size));
    if (!fitted) return data;
    return py::make_tuple(data, fitTuple(fit));
}

void bindPage(py::module_& m) {
    py::class_<PageView>(m, "_PageView", "The arrays of one read: views into its reader's storage.")
        .def(
            "array",
            [](const py::object& self, int field) { return self.cast<const PageView&>().array(self, field); },
            py::arg("field"),
            "Array `field` of the page (in the order of Page's fields), a view held by this object.")
        .def(
            "channels", [](const py::object& self) { return self.cast<const PageView&>().channels(self); },
            "The page's channels: (name, kind, units, scale, values, offsets, origins) each, views held by "
            "this object.");
    m.def("read_page", &readPageArrays, py::arg("data"), py::arg("images") = py::none(),
          py::arg("texts") = py::none(),
          "The page's arrays (a _PageView), or (code, message, offset, "
          "in_image_pool) for a damaged "
          "document; the read runs without the GIL from 64 KB on.");
    m.def("read_pages", &readPageArraysMany, py::arg("documents"),
          "read_page of each document (bytes-like, or a tuple (data, images, texts)), all read in one "
          "stretch, without the GIL when they come to 64 KB or more.");
    m.def("write_page", &writePageArrays, py::arg("arrays"), py::arg("channels") = py::none(),
          py::arg("fit") = false,
          "The document (bytes) of a dict of page arrays, as orvel.read_arrays gives them, and its "
          "channels ((name, kind, units, scale, values, offsets, origins) each); with fit, the points "
          "are real coordinates (doubles) and the result is (bytes, (exponent, scale, tx, ty, step)).");
    m.def("fit_points", &fitPoints, py::arg("points"), py::arg("resolution") = 0.0,
          "The library's coordinate fit of (x, y) pairs: (exponent, scale, tx, ty, step).");
}

}  // namespace orvel_python
