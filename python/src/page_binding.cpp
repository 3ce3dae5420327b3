// orvel.read_arrays and orvel.write_arrays: the library's bulk page reader and
// writer (include/OrvelPage.h) behind numpy arrays. The read runs without the
// GIL on a reader kept per thread, so that threads read side by side and a
// warm thread's reads need no fresh memory of the library's.
#include "page_binding.h"

#include <OrvelPage.h>
#include <pybind11/numpy.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace py = pybind11;

namespace orvel_python {

namespace {

struct ReaderDeleter {
    void operator()(OrvelPageReader* r) const { orvel_page_reader_free(r); }
};
struct WriterDeleter {
    void operator()(OrvelPageWriter* w) const { orvel_page_writer_free(w); }
};

OrvelPageReader& threadReader() {
    thread_local std::unique_ptr<OrvelPageReader, ReaderDeleter> reader(orvel_page_reader_new());
    if (!reader) throw std::bad_alloc();
    return *reader;
}

OrvelPageWriter& threadWriter() {
    thread_local std::unique_ptr<OrvelPageWriter, WriterDeleter> writer(orvel_page_writer_new());
    if (!writer) throw std::bad_alloc();
    return *writer;
}

// A bytes-like argument held for the call (None: empty).
struct Bytes {
    py::buffer_info info;
    const void* data = nullptr;
    int64_t size = 0;  // in items

    Bytes(py::object o, const char* name, ssize_t itemSize) {
        if (o.is_none()) return;
        if (!PyObject_CheckBuffer(o.ptr())) {
            throw py::type_error(std::string(name) + " must be a bytes-like object, not " +
                                 std::string(py::str(o.get_type().attr("__name__"))));
        }
        info = py::reinterpret_borrow<py::buffer>(o).request();
        ssize_t bytes = info.size * info.itemsize;
        data = info.ptr;
        size = itemSize == 1 ? bytes : bytes / itemSize;
    }
};

template <typename T>
py::array_t<T> copyOf(const T* data, int64_t n) {
    py::array_t<T> a(static_cast<ssize_t>(n));
    if (n != 0) std::memcpy(a.mutable_data(), data, static_cast<size_t>(n) * sizeof(T));
    return a;
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();

}  // namespace

py::object readPageArrays(py::object data, py::object images, py::object texts) {
    if (data.is_none()) throw py::type_error("a document must be a bytes-like object, not None");
    Bytes doc(data, "a document", 1), image(images, "images", 1), text(texts, "texts", 2);
    OrvelPageReader& reader = threadReader();
    OrvelPage page;
    int result;
    {
        py::gil_scoped_release release;
        result = orvel_page_read(&reader, static_cast<const uint8_t*>(doc.data), doc.size,
                                 static_cast<const uint8_t*>(image.data), image.size,
                                 static_cast<const uint16_t*>(text.data), text.size, &page);
    }
    if (result == ORVEL_PAGE_NO_MEMORY) throw std::bad_alloc();
    if (result != ORVEL_PAGE_OK) {
        int64_t offset = orvel_page_reader_offset(&reader);
        return py::make_tuple(result, std::string(orvel_page_reader_message(&reader)),
                              offset < 0 ? py::object(py::none()) : py::object(py::int_(offset)),
                              orvel_page_reader_offset_in_images(&reader) != 0);
    }
    const int64_t S = page.strokeCount, N = page.pointCount;
    py::dict out;
    py::array_t<float> points({static_cast<ssize_t>(N), ssize_t{2}});
    py::array_t<float> pressure(static_cast<ssize_t>(N));
    py::array_t<int32_t> color(static_cast<ssize_t>(S)), alpha(static_cast<ssize_t>(S));
    py::array_t<float> width(static_cast<ssize_t>(S));
    py::array_t<double> transform({static_cast<ssize_t>(S), ssize_t{6}});
    {
        py::gil_scoped_release release;
        if (N != 0)
            std::memcpy(points.mutable_data(), page.points, static_cast<size_t>(2 * N) * sizeof(float));
        float* z = pressure.mutable_data();
        int32_t* c = color.mutable_data();
        int32_t* a = alpha.mutable_data();
        float* w = width.mutable_data();
        double* t = transform.mutable_data();
        for (int64_t s = 0; s < S; ++s) {
            int64_t p0 = page.pointOffsets[s], n = page.pointOffsets[s + 1] - p0;
            int64_t z0 = page.pressureOffsets[s], m = page.pressureOffsets[s + 1] - z0;
            // Pressure beside each point: NaN where the stroke has none (or
            // not one per point; pressure_values and pressure_offsets keep it).
            if (m == n && n != 0) {
                std::memcpy(z + p0, page.pressure + z0, static_cast<size_t>(n) * sizeof(float));
            } else {
                for (int64_t k = 0; k < n; ++k) z[p0 + k] = kNaN;
            }
            uint8_t flags = page.attributeFlags[s];
            uint32_t v = static_cast<uint32_t>(page.attributeInt[s]);
            c[s] = (flags & ORVEL_PAGE_HAS_INT) != 0 ? static_cast<int32_t>(v & 0xFFFFFFu) : -1;
            a[s] = (flags & ORVEL_PAGE_HAS_INT) != 0 ? static_cast<int32_t>(v >> 24) : -1;
            w[s] = (flags & ORVEL_PAGE_HAS_FRACTION) != 0 ? page.attributeFraction[s] : kNaN;
            int32_t e = page.strokeTransform[s];
            for (int k = 0; k < 6; ++k) {
                t[6 * s + k] =
                    e >= 0 ? page.transformMatrix[6 * e + k] : std::numeric_limits<double>::quiet_NaN();
            }
        }
    }
    out["points"] = points;
    out["pressure"] = pressure;
    out["verbs"] = copyOf(page.verbs, page.verbCount);
    out["offsets"] = copyOf(page.pointOffsets, S + 1);
    out["verb_offsets"] = copyOf(page.verbOffsets, S + 1);
    out["pressure_values"] = copyOf(page.pressure, page.pressureCount);
    out["pressure_offsets"] = copyOf(page.pressureOffsets, S + 1);
    out["tag"] = copyOf(page.tags, S);
    out["container"] = copyOf(page.strokeContainer, S);
    out["color"] = color;
    out["alpha"] = alpha;
    out["width"] = width;
    out["transform"] = transform;
    out["attribute_flags"] = copyOf(page.attributeFlags, S);
    out["attribute_int"] = copyOf(page.attributeInt, S);
    out["attribute_fraction"] = copyOf(page.attributeFraction, S);
    const int64_t C = page.containerCount, T = page.transformCount;
    out["container_tag"] = copyOf(page.containerTag, C);
    out["container_parent"] = copyOf(page.containerParent, C);
    out["container_transform"] = copyOf(page.containerTransform, C);
    out["container_attribute_flags"] = copyOf(page.containerAttributeFlags, C);
    out["container_attribute_int"] = copyOf(page.containerAttributeInt, C);
    out["container_attribute_fraction"] = copyOf(page.containerAttributeFraction, C);
    py::array_t<float> own({static_cast<ssize_t>(T), ssize_t{6}});
    if (T != 0)
        std::memcpy(own.mutable_data(), page.transformOwn, static_cast<size_t>(6 * T) * sizeof(float));
    out["transform_own"] = own;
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

py::object writePageArrays(py::dict a) {
    auto offsets = field<int64_t>(a, "offsets", -1);
    if (offsets.size() < 1) throw py::value_error("offsets: at least one value (0)");
    const int64_t S = offsets.size() - 1;
    auto points = field<float>(a, "points", -1);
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
    if (points.size() % 2 != 0) throw py::value_error("points: not whole (x, y) pairs");
    if (own.size() % 6 != 0) throw py::value_error("transform_own: not whole rows of six");
    OrvelPage page{};
    page.strokeCount = S;
    page.pointCount = points.size() / 2;
    page.pressureCount = pressureValues.size();
    page.verbCount = verbs.size();
    page.containerCount = C;
    page.transformCount = own.size() / 6;
    page.points = points.data();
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
    OrvelPageWriter& writer = threadWriter();
    OrvelPageDocument doc{};
    int result;
    {
        py::gil_scoped_release release;
        result = orvel_page_write(&writer, &page, &doc);
    }
    if (result == ORVEL_PAGE_NO_MEMORY) throw std::bad_alloc();
    if (result != ORVEL_PAGE_OK) throw py::value_error(orvel_page_writer_message(&writer));
    return py::bytes(reinterpret_cast<const char*>(doc.data), static_cast<size_t>(doc.size));
}

void bindPage(py::module_& m) {
    m.def("read_page", &readPageArrays, py::arg("data"), py::arg("images") = py::none(),
          py::arg("texts") = py::none(),
          "A dict of the page's numpy arrays, or (code, message, offset, in_image_pool) for a damaged "
          "document; the read runs without the GIL.");
    m.def("write_page", &writePageArrays, py::arg("arrays"),
          "The document (bytes) of a dict of page arrays, as orvel.read_arrays gives them.");
}

}  // namespace orvel_python
