// orvel._orvel: the compiled part of the Python package orvel (python/orvel/).
#include <Orvel.h>
#include <pybind11/pybind11.h>

#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#include "arrays.h"
#include "base/base.h"
#include "errors.h"
#include "geometry_binding.h"
#include "import_binding.h"
#include "incremental_binding.h"
#include "json_bridge.h"
#include "line_capture.h"
#include "low_level.h"
#include "nodes.h"
#include "page_binding.h"
#include "parser_owner.h"
#include "reader.h"
#include "scope.h"
#include "writer.h"

namespace py = pybind11;
using namespace orvel_python;

namespace {

// Turns a C API result into an owning py::object. It takes over the reference without raising the
// count, so it must be given a new reference, never a borrowed one. Null means that the callee has
// set a Python error, which error_already_set picks up and carries back to the Python caller.
py::object steal(PyObject* o) {
    if (!o) {
        throw py::error_already_set();
    }
    return py::reinterpret_steal<py::object>(o);
}

// The position in the table is the kind's number, so the names stand in the order of the Kind
// enum: "Rect" is found at index 3, which is Kind::Rect. The loop runs to Kind::COUNT, so a kind
// added to the enum needs its name here at the same position, or the loop reads past the table. An
// unknown name becomes a ValueError.
Kind kindNamed(const std::string& name) {
    static const char* const names[] = {"Container",  "Stroke", "Value", "Rect",   "Transform",
                                        "Attributes", "Image",  "Text",  "Points", "Event"};
    for (size_t k = 0; k < static_cast<size_t>(Kind::COUNT); ++k) {
        if (name == names[k]) {
            return static_cast<Kind>(k);
        }
    }
    throw py::value_error("no node kind " + name);
}

// A parser kept across reads. The GIL is released during the parse, so a second
// thread must not come in meanwhile.
class Reader {
public:
    py::object readBody(py::object data, py::object images, py::object texts) {
        // The test and the set both run with the GIL held, so no other thread can come between
        // them and a plain bool is enough.
        if (busy_) {
            throw std::runtime_error("this Reader is reading on another thread");
        }
        busy_ = true;
        PyObject* r = readBodyWith(&parser_, data.ptr(), images.ptr(), texts.ptr(), true);
        // Cleared before steal, which throws when the read failed: the other way round, one
        // damaged document would leave this Reader refusing every later read.
        busy_ = false;
        return steal(r);
    }

private:
    ParserOwner parser_;
    // One flag per Reader, so two threads with a Reader each do not block one another.
    bool busy_ = false;
};

// Owns one serializer from construction to destruction. Copying is deleted because two copies
// would hand the same pointer to delSerializer twice.
class Writer {
public:
    Writer() : serializer_(Orvel::Factory::newSerializer(0)) {}
    ~Writer() { Orvel::Factory::delSerializer(serializer_); }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    py::object writeBody(py::object body) { return steal(writeBodyWith(serializer_, body.ptr())); }

private:
    Serializer* serializer_;
};

}  // namespace

// Runs once at import. An exception thrown in this body makes the import fail instead of leaving a
// half-filled module behind.
PYBIND11_MODULE(_orvel, m) {
    m.doc() =
        "The compiled part of the orvel package: the library's parser and serializer, and the fast "
        "document reader and writer behind orvel.read and orvel.write.";
    if (!installLineSink()) throw std::bad_alloc();
    // The calls stop at the first failure, whose Python error is then raised. The node types have
    // to exist before Python code can call _register_node, which checks each class against them.
    if (!initArrays() || !addNodeTypes(m.ptr()) || !addDocumentError(m.ptr())) {
        throw py::error_already_set();
    }
    bindLowLevel(m);
    bindPage(m);
    bindIncremental(m);
#ifdef ORVEL_PYTHON_IMPORT
    // Compiled in only with ORVEL_PYTHON_IMPORT, so Python code cannot count on what this call
    // adds being in every build.
    bindImport(m);
#endif
    bindGeometry(m);

    // Ties a Python class to a kind, so that newNode creates instances of it from then on. An
    // unknown kind name raises ValueError from kindNamed, an unsuitable class TypeError from
    // registerNodeClass.
    m.def(
        "_register_node",
        [](const std::string& kind, py::object cls) {
            if (!registerNodeClass(kindNamed(kind), cls.ptr())) {
                throw py::error_already_set();
            }
        },
        py::arg("kind"), py::arg("cls"));
    m.def(
        "_register_channel",
        [](py::object cls) {
            if (!registerChannelClass(cls.ptr())) {
                throw py::error_already_set();
            }
        },
        py::arg("cls"));
    m.def(
        "read_body",
        [](py::object data, py::object images, py::object texts, bool copy) {
            return steal(readBody(data.ptr(), images.ptr(), texts.ptr(), copy));
        },
        py::arg("data"), py::arg("images") = py::none(), py::arg("texts") = py::none(),
        py::arg("copy") = true,
        "The top-level nodes of a document (a list); the parse runs without the GIL.");
    m.def(
        "write_body", [](py::object body) { return steal(writeBody(body.ptr())); }, py::arg("body"),
        "(document, image pool, text pool) as bytes for a list of top-level nodes.");
    py::class_<Reader>(m, "Reader",
                       R"doc(Reads document after document on one parser whose buffers stay grown.

reader.read(source, images=None, texts=None) is orvel.read with copy=True, cheaper
in a loop over many documents. A Reader is used by one thread at a time.)doc")
        .def(py::init<>())
        .def("read_body", &Reader::readBody, py::arg("data"), py::arg("images") = py::none(),
             py::arg("texts") = py::none());
    py::class_<Writer>(m, "Writer",
                       R"doc(Writes document after document on one serializer whose buffers stay grown.

writer.write(document) is orvel.write, cheaper in a loop over many documents (each
document is written on a reset context, so the bytes are the same).)doc")
        .def(py::init<>())
        .def("write_body", &Writer::writeBody, py::arg("body"));
    m.def(
        "strokes_under", [](py::object nodes) { return steal(strokesUnder(nodes.ptr())); }, py::arg("nodes"),
        "Every stroke under a sequence of nodes, in document order, as a list.");
    m.def(
        "document_to_json",
        [](py::object data, py::object images, py::object texts) {
            return steal(documentToJson(data.ptr(), images.ptr(), texts.ptr()));
        },
        py::arg("data"), py::arg("images") = py::none(), py::arg("texts") = py::none(),
        "The JSON form of a document's bytes, as `orvel to-json` prints it.");
    m.def(
        "json_to_document", [](py::object text) { return steal(jsonToDocument(text.ptr())); },
        py::arg("text"), "(document, image pool, text pool) as `orvel from-json` writes them.");
    m.def(
        "pool_path",
        [](const std::string& document, const std::string& suffix) {
            return ot::poolPath(document, "", suffix.c_str());
        },
        py::arg("document"), py::arg("suffix"),
        "The pool file beside a document (suffix \".images\" or \".texts\") that the orvel program reads "
        "for it, or \"\" when there is none.");

    m.def(
        "missing_pool",
        [](py::bytes data, py::bytes images, py::bytes texts) -> py::object {
            FailedDocument failed;
            // The views point into the bytes objects without copying; the parameters keep those
            // objects alive until the lambda returns.
            std::string_view d(data), i(images), t(texts);
            failed.bytes.assign(d.begin(), d.end());
            failed.images.assign(i.begin(), i.end());
            // The pool is made of 16-bit units, and the division drops an odd last byte: 5 bytes
            // give 2 units, and the copy below takes 4 bytes.
            failed.texts.resize(t.size() / 2);
            // An empty vector may have a null data pointer, which memcpy must not be given even
            // for a length of zero.
            if (!failed.texts.empty()) std::memcpy(failed.texts.data(), t.data(), failed.texts.size() * 2);
            const char* pool = missingPool(failed);
            // Both branches are wrapped in py::object because str and none are different C++ types
            // and the conditional needs a common one.
            return pool ? py::object(py::str(pool)) : py::object(py::none());
        },
        py::arg("data"), py::arg("images"), py::arg("texts"),
        "\"images\" or \"texts\" when a damaged document fails at a record outside that pool and the "
        "pool is empty (missing), else None.");
    // Python code takes these values from the Orvel headers at build time, so it needs no copies
    // of its own that could drift from the library.
    m.attr("NONE") = Orvel::NONE;
    m.attr("START_DOCUMENT") = Orvel::START_DOCUMENT;
    m.attr("END_DOCUMENT") = Orvel::END_DOCUMENT;
    m.attr("START_TAG") = Orvel::START_TAG;
    m.attr("END_TAG") = Orvel::END_TAG;
    m.attr("VALUE") = Orvel::VALUE;
    m.attr("ERROR") = Orvel::ERROR;
    m.attr("VALUE_INT") = Orvel::VALUE_INT;
    m.attr("VALUE_FLOAT") = Orvel::VALUE_FLOAT;
    m.attr("VALUE_BYTES") = Orvel::VALUE_BYTES;
    m.attr("VALUE_NONE") = Orvel::VALUE_NONE;
    m.attr("ROOT_TAG") = Orvel::ROOT_TAG;
    m.attr("TAG_TRACK") = Orvel::TAG_TRACK;
    m.attr("TAG_OUTLINE") = Orvel::TAG_OUTLINE;
}
