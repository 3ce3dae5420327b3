/*
 * Gives Python the drawing importers and the way to and from stroke-3 arrays; it is compiled only
 * when ORVEL_PYTHON_IMPORT is defined. bindImport registers the functions: input files become
 * documents in memory or an output folder, documents give their labels, Page arrays become
 * stroke-3 rows, and such rows become a document again. The two import functions and stroke3
 * release the GIL for the long work and use only C++ data meanwhile; the returned tuples are put
 * together once it is back. Bad input is reported by exceptions, while importToFolder hands back
 * the command's status and messages.
 */
#include "import_binding.h"

#ifdef ORVEL_PYTHON_IMPORT

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "import/import.h"

namespace py = pybind11;

namespace orvel_python {

namespace {

using ot::dataset::Drawing;

// One list for each drawing, empty for a drawing without labels, so that positions in the result
// match the drawings.
py::list labelsOf(const std::vector<Drawing>& drawings) {
    py::list out;
    for (const Drawing& d : drawings) {
        py::list labels;
        for (const auto& l : d.labels) labels.append(py::make_tuple(l.type, l.text));
        out.append(labels);
    }
    return out;
}

py::bytes textBytesOf(const uint16_t* units, size_t n) {
    std::vector<uint8_t> b = ot::textBytes(units, n);
    return py::bytes(reinterpret_cast<const char*>(b.data()), b.size());
}

// The documents of one input: [(data, texts, labels per drawing)], the warnings, and the counts.
py::tuple importDocuments(const std::string& path, const std::string& format, uint64_t shard, bool strict) {
    // Checked before anything is read; inkml is refused by name even when it is a known format.
    // pybind11 turns this exception into ValueError.
    if (!ot::findImportFormat(format) || format == "inkml")
        throw std::invalid_argument("unknown format '" + format + "' (orvel.import_formats() lists them)");
    struct Made {
        std::vector<uint8_t> data;
        std::vector<uint16_t> texts;
        std::vector<Drawing> drawings;
    };
    // Python objects cannot be made while the GIL is released, so each document is first collected
    // here.
    std::vector<Made> made;
    ot::dataset::Diagnostics diag(path, strict);
    ot::dataset::Counts counts;
    {
        py::gil_scoped_release release;
        ot::importToDocuments(format, path, shard, diag, counts,
                              [&made](const ot::dataset::DrawingWriter::Document& doc, std::string& err) {
                                  // The document is copied, so nothing kept depends on the buffers
                                  // behind doc. Its drawings are read back from the document
                                  // itself; if that fails, false is returned and the document is
                                  // not kept.
                                  Made m;
                                  m.data.assign(doc.data, doc.data + doc.size);
                                  m.texts.assign(doc.texts, doc.texts + doc.textUnits);
                                  if (!ot::dataset::documentDrawings(doc.data, doc.size, doc.texts,
                                                                     doc.textUnits, m.drawings, err))
                                      return false;
                                  made.push_back(std::move(m));
                                  return true;
                              });
    }
    if (diag.failed()) throw std::runtime_error(diag.input() + ": " + diag.error());
    // With strict a single warning fails the whole call, even when documents were made.
    if (strict && diag.warnings())
        throw std::runtime_error(diag.messages().empty() ? path + ": --strict" : diag.messages()[0]);
    py::list docs;
    for (const Made& m : made)
        docs.append(py::make_tuple(py::bytes(reinterpret_cast<const char*>(m.data.data()), m.data.size()),
                                   textBytesOf(m.texts.data(), m.texts.size()), labelsOf(m.drawings)));
    py::dict c;
    c["drawings"] = counts.drawings;
    c["strokes"] = counts.strokes;
    c["points"] = counts.points;
    c["skipped"] = diag.warnings();
    return py::make_tuple(docs, py::cast(diag.messages()), c);
}

// orvel import with its options, as the program runs it: (status, summary, messages).
py::tuple importToFolder(const std::vector<std::string>& inputs, const std::string& format,
                         const std::string& out, uint64_t shard, int jobs, bool strict) {
    ot::ImportCommand c{format, inputs, out};
    c.shard = shard;
    c.jobs = jobs;
    c.strict = strict;
    std::vector<std::string> messages;
    std::string summary;
    int status;
    {
        py::gil_scoped_release release;
        // The command prints its summary to a FILE, so a temporary one catches it and is rewound
        // and read back; closing it also removes it.
        std::FILE* f = std::tmpfile();
        ot::CommandIo io;
        io.standardOutput = f;
        io.message = [&messages](const std::string& line, ot::MessageKind) { messages.push_back(line); };
        status = ot::importDataset(c, io).status;
        if (f) {
            std::rewind(f);
            char b[1024];
            for (size_t n; (n = std::fread(b, 1, sizeof b, f)) > 0;) summary.append(b, n);
            std::fclose(f);
        }
    }
    return py::make_tuple(status, summary, messages);
}

// The rows of a stroke's points after its first: the steps through the
// stroke's matrix, lifted 0.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("O3")))
#endif
void steps(const float* __restrict p, float* __restrict r, int64_t b, int64_t e, float fa, float fb, float fd,
           float fe) {
    // Row i needs points i - 1 and i, so the loop starts at the second point. A step is a
    // difference of two points, in which the matrix's translation cancels out; that is why only
    // four of its six values are passed. With a scale of 10 a step of (2, 1) becomes (20, 10).
    for (int64_t i = b + 1; i < e; ++i) {
        float dx = p[2 * i] - p[2 * i - 2], dy = p[2 * i + 1] - p[2 * i - 1];
        r[3 * i] = fa * dx + fb * dy;
        r[3 * i + 1] = fd * dx + fe * dy;
        r[3 * i + 2] = 0;
    }
}

// Stroke-3 rows of every point (dx, dy, lifted), in the units of each
// stroke's transform: the first point of a drawing (a container of tag 57,
// or a stroke outside one) from the origin, every other point from the one
// before it in the drawing. Returns the rows and the drawings' first rows.
py::tuple stroke3(py::array_t<float, py::array::c_style | py::array::forcecast> points,
                  py::array_t<int64_t, py::array::c_style | py::array::forcecast> offsets,
                  py::array_t<double, py::array::c_style | py::array::forcecast> transform,
                  py::array_t<int32_t, py::array::c_style | py::array::forcecast> container,
                  py::array_t<int32_t, py::array::c_style | py::array::forcecast> containerTag) {
    size_t strokes = offsets.size() ? size_t(offsets.size() - 1) : 0;
    if (points.ndim() != 2 || points.shape(1) != 2 || transform.ndim() != 2 || transform.shape(1) != 6 ||
        size_t(transform.shape(0)) != strokes || size_t(container.size()) != strokes)
        throw std::invalid_argument("stroke3: arrays of a Page expected");
    size_t n = size_t(points.shape(0));
    py::array_t<float> rows({py::ssize_t(n), py::ssize_t(3)});
    std::vector<int64_t> firsts;
    {
        const float* p = points.data();
        const int64_t* o = offsets.data();
        const double* t = transform.data();
        const int32_t* c = container.data();
        const int32_t* tags = containerTag.data();
        size_t tagCount = size_t(containerTag.size());
        float* r = rows.mutable_data();
        // From here on only the pointers taken above and C++ data are used. The GIL is taken back
        // when the scope ends, also by the throw below.
        py::gil_scoped_release release;
        double px = 0, py_ = 0;
        int32_t drawing = -2;
        for (size_t s = 0; s < strokes; ++s) {
            int64_t b = o[s], e = o[s + 1];
            if (b < 0 || e < b || size_t(e) > n) throw std::invalid_argument("stroke3: offsets out of range");
            const double* m = t + 6 * s;
            // A NaN in the first value marks a stroke without a matrix, which is then handled as
            // the identity.
            bool id = std::isnan(m[0]);
            int32_t own =
                c[s] >= 0 && size_t(c[s]) < tagCount && tags[c[s]] == ot::dataset::kDrawingTag ? c[s] : -1;
            // A stroke outside a drawing is a drawing of its own, and a change of container starts
            // another. drawing is -2 after such a lone stroke, a value own never has, so
            // containers 3, 3, none, 3 give three drawings, starting at the first, third and
            // fourth stroke.
            if (own == -1 || own != drawing) {
                firsts.push_back(b);
                px = py_ = 0;
            }
            drawing = own == -1 ? -2 : own;
            // An empty stroke may still have opened a drawing above, but it has no rows to fill
            // and no last point to remember.
            if (b == e) continue;
            // The first point from the one before it (in source units), the
            // others as steps, through the stroke's own matrix.
            double ma = id ? 1 : m[0], mb = id ? 0 : m[1], mc = id ? 0 : m[2];
            double md = id ? 0 : m[3], me = id ? 1 : m[4], mf = id ? 0 : m[5];
            double x0 = p[2 * b], y0 = p[2 * b + 1];
            double sx = ma * x0 + mb * y0 + mc, sy = md * x0 + me * y0 + mf;
            // Within a drawing, after a stroke ending at (3, 4), one beginning at (10, 4) gets the
            // row (7, 0, 0): the move between strokes is in its first row.
            r[3 * b] = float(sx - px);
            r[3 * b + 1] = float(sy - py_);
            r[3 * b + 2] = 0;
            steps(p, r, b, e, float(ma), float(mb), float(md), float(me));
            // Set after steps, which writes 0 to it; for a single point it replaces the 0 of the
            // first row.
            r[3 * (e - 1) + 2] = 1;
            double xl = p[2 * (e - 1)], yl = p[2 * (e - 1) + 1];
            px = ma * xl + mb * yl + mc;
            py_ = md * xl + me * yl + mf;
        }
        // The total closes the list, so drawing k covers the rows from firsts[k] up to firsts[k +
        // 1].
        firsts.push_back(int64_t(n));
    }
    py::array_t<int64_t> f(py::ssize_t(firsts.size()));
    std::copy(firsts.begin(), firsts.end(), f.mutable_data());
    return py::make_tuple(rows, f);
}

// A document of drawings given as stroke-3 arrays (n, 3): x and y the running
// sums, a stroke ending at each row whose third value is not 0.
py::tuple fromStroke3(
    const std::vector<py::array_t<double, py::array::c_style | py::array::forcecast>>& drawings,
    const std::vector<std::vector<std::pair<std::string, std::string>>>& labels) {
    if (!labels.empty() && labels.size() != drawings.size())
        throw std::invalid_argument("from_stroke3: one list of labels per drawing");
    ot::dataset::DrawingWriter writer;
    Drawing d;
    std::string err;
    for (size_t i = 0; i < drawings.size(); ++i) {
        const auto& a = drawings[i];
        if (a.ndim() != 2 || a.shape(1) < 3)
            throw std::invalid_argument("from_stroke3: drawing " + std::to_string(i) +
                                        " is not an (n, 3) array");
        d.clear();
        if (!labels.empty())
            for (const auto& [type, text] : labels[i]) d.addLabel(type, text);
        const double* r = a.data();
        // More than three columns are allowed; the extra ones are stepped over.
        size_t cols = size_t(a.shape(1));
        double x = 0, y = 0;
        for (py::ssize_t k = 0; k < a.shape(0); ++k) {
            x += r[cols * size_t(k)];
            y += r[cols * size_t(k) + 1];
            if (!std::isfinite(x) || !std::isfinite(y))
                throw std::invalid_argument("from_stroke3: drawing " + std::to_string(i) +
                                            " has a value that is not finite");
            d.addPoint(x, y);
            // Rows (1, 1, 0), (2, 0, 1), (0, 5, 0) give a stroke through (1, 1) and (3, 1) and a
            // second one at (3, 6). The last row ends its stroke even without the mark.
            if (r[cols * size_t(k) + 2] != 0 || k + 1 == a.shape(0)) d.endStroke();
        }
        if (!writer.add(d, err))
            throw std::invalid_argument("from_stroke3: drawing " + std::to_string(i) + ": " + err);
    }
    ot::dataset::DrawingWriter::Document doc = writer.finish();
    return py::make_tuple(py::bytes(reinterpret_cast<const char*>(doc.data), doc.size),
                          textBytesOf(doc.texts, doc.textUnits));
}

}  // namespace

void bindImport(py::module_& m) {
    m.def("import_formats", [] {
        py::list out;
        for (const ot::ImportFormat& f : ot::importFormats())
            out.append(py::make_tuple(f.name, f.extensions, f.summary));
        return out;
    });
    m.def("import_documents", &importDocuments, py::arg("path"), py::arg("format"), py::arg("shard") = 0,
          py::arg("strict") = false);
    m.def("import_to_folder", &importToFolder, py::arg("inputs"), py::arg("format"), py::arg("out"),
          py::arg("shard") = 0, py::arg("jobs") = 1, py::arg("strict") = false);
    // No argument names are given, so Python can pass these only by position.
    m.def("stroke3", &stroke3);
    m.def(
        "document_labels",
        [](py::bytes data, py::bytes texts) {
            std::string d = data, t = texts;
            std::vector<uint16_t> units(t.size() / 2);
            // The bytes are copied into 16-bit units because a byte string gives no promise of
            // their alignment.
            if (!units.empty()) std::memcpy(units.data(), t.data(), 2 * units.size());
            std::vector<Drawing> drawings;
            std::string err;
            if (!ot::dataset::documentDrawings(reinterpret_cast<const uint8_t*>(d.data()), d.size(),
                                               units.data(), units.size(), drawings, err))
                throw std::invalid_argument("damaged document: " + err);
            return labelsOf(drawings);
        },
        py::arg("data"), py::arg("texts"));
    m.def("from_stroke3", &fromStroke3, py::arg("drawings"), py::arg("labels"));
}

}  // namespace orvel_python

#endif  // ORVEL_PYTHON_IMPORT
