/*
 * Gives Python an iterator over a document whose bytes arrive in pieces. The image and text pools
 * are copied into the object at construction and lent to the library's reader; feed() then passes
 * bytes on, and each iteration step asks the reader for one event and turns it into an Event node
 * with its value copied. Running out of input stops the iteration without ending it, while
 * END_DOCUMENT and damage set ended_, which blocks further steps until nextDocument() clears it.
 * Damage becomes a DocumentError built here from the captured lines and the reader's offset.
 */
#include "incremental_binding.h"

#include <Orvel.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "arrays.h"
#include "buffers.h"
#include "incremental/incremental_reader.h"
#include "line_capture.h"
#include "nodes.h"

namespace py = pybind11;

namespace orvel_python {

namespace {

py::object steal(PyObject* o) {
    if (!o) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(o);
}

// The bytes of a bytes-like object (None: none), copied.
std::vector<std::uint8_t> bytesOf(py::object o, const char* what) {
    BorrowedBytes b;
    if (!b.take(o.ptr(), what)) throw py::error_already_set();
    return std::vector<std::uint8_t>(b.data(), b.data() + b.size());
}

// The pools live in images_ and texts_ because the reader is told not to copy them: neither vector
// may be resized or reassigned once the constructor has passed its pointer on.
class PyIncrementalReader {
public:
    PyIncrementalReader(py::object images, py::object texts) {
        LineCapture capture;
        reader_ = std::make_unique<orvel::IncrementalReader>();
        images_ = bytesOf(images, "images");
        std::vector<std::uint8_t> t = bytesOf(texts, "texts");
        texts_.resize(t.size() / 2);
        if (!texts_.empty()) std::memcpy(texts_.data(), t.data(), 2 * texts_.size());
        reader_->setImageData(images_.data(), static_cast<int32_t>(images_.size()), false);
        reader_->setTextData(texts_.data(), static_cast<int32_t>(texts_.size()), false);
    }

    void feed(py::object data) {
        BorrowedBytes b;
        if (!b.take(data.ptr(), "data")) throw py::error_already_set();
        reader_->feed(b.data(), b.size());
    }

    // The next event as an Event, or StopIteration when more input is needed
    // (iterate again after feed) or the document has ended.
    py::object next() {
        if (ended_) throw py::stop_iteration();
        int ev;
        {
            // The capture covers only the reader's step, and its lines must be taken before it
            // goes out of scope; raiseDamage() reads them later from lines_.
            LineCapture capture;
            ev = reader_->next();
            if (ev == Orvel::ERROR) lines_ = capture.diagnostics();
        }
        // ended_ stays false here, so the same object can be iterated again after more feed()
        // calls and goes on with the record that was incomplete.
        if (ev == orvel::IncrementalReader::NEED_INPUT) throw py::stop_iteration();
        if (ev == Orvel::ERROR) raiseDamage();
        if (ev == Orvel::END_DOCUMENT) ended_ = true;
        return event(ev);
    }

    bool nextDocument() {
        LineCapture capture;
        // The order matters: while ended_ is false the reader is not asked to move on, so a
        // document in progress is left alone.
        if (!ended_ || !reader_->nextDocument()) return false;
        ended_ = false;
        return !reader_->atEndOfStream();
    }

    void finish() { reader_->finish(); }
    int64_t needed() const { return reader_->needed(); }
    bool ended() const { return ended_; }
    int64_t consumed() const { return reader_->consumed(); }
    bool atEndOfStream() const { return reader_->atEndOfStream(); }

private:
    py::object value() {
        orvel::IncrementalReader& r = *reader_;
        // A stroke comes as PathData rather than through the plain getters, so it is tested first.
        // The null last argument of the array helpers names no owner, so the arrays are copies.
        if (const PathData* pd = r.pathData()) {
            py::object node = steal(newNode(Kind::Stroke));
            setField(node.ptr(), f::TAG, PyLong_FromLong(r.getTag()));
            setField(node.ptr(), f::POINTS,
                     steal(pointsArray(pd->pPoints, pd->nPointValues, nullptr)).release().ptr());
            if (r.getTag() == Orvel::TAG_TRACK) {
                setField(node.ptr(), f::PRESSURE,
                         steal(floatArray(pd->pPressure, pd->nPressure, nullptr)).release().ptr());
            } else {
                setField(node.ptr(), f::VERBS,
                         steal(byteArray(pd->pVerbs, pd->nVerbs, nullptr)).release().ptr());
            }
            return node;
        }
        switch (r.getValueType()) {
            case Orvel::VALUE_INT:
                return py::int_(r.getInt());
            case Orvel::VALUE_FLOAT:
                return py::float_(static_cast<double>(r.getFloat()));
            case Orvel::VALUE_BYTES:
                // A null pointer is accepted only for a run of length 0, which gives empty bytes;
                // a negative length, or a null pointer with a length such as 4, gives None.
                if (r.getBytesLength() < 0 || (r.getBytes() == nullptr && r.getBytesLength() != 0))
                    return py::none();
                return py::bytes(reinterpret_cast<const char*>(r.getBytes()),
                                 static_cast<size_t>(r.getBytesLength()));
            default:
                return py::none();
        }
    }

    py::object event(int ev) {
        py::object e = steal(newNode(Kind::Event));
        setField(e.ptr(), f::EVENT, PyLong_FromLong(ev));
        setField(e.ptr(), f::EVENT_TAG, PyLong_FromLong(reader_->getTag()));
        setField(e.ptr(), f::VALUE_TYPE, PyLong_FromLong(reader_->getValueType()));
        setField(e.ptr(), f::EVENT_VALUE, (ev == Orvel::VALUE ? value() : py::none()).release().ptr());
        return e;
    }

    [[noreturn]] void raiseDamage() {
        // Set first, so that iteration is over even if building the exception throws: the next
        // step raises StopIteration.
        ended_ = true;
        std::string message = lines_.empty() ? "the parser reported ERROR" : lines_;
        int64_t at = reader_->errorOffset();
        std::string text = "damaged document: " + message;
        // A negative offset means no position is known: the text gets no suffix and the offset
        // attribute is None. Offset 12 in the image pool adds "(at image-pool byte 12)".
        if (at >= 0)
            text += " (at " + std::string(reader_->errorInImages() ? "image-pool " : "") + "byte " +
                    std::to_string(at) + ")";
        py::object type = py::module_::import("orvel._orvel").attr("DocumentError");
        // The instance is made first, given its attributes and then raised as it is; raising by
        // type and text alone would lose message, offset and in_image_pool.
        py::object exc = type(text);
        exc.attr("message") = message;
        exc.attr("offset") = at >= 0 ? py::object(py::int_(at)) : py::none();
        exc.attr("in_image_pool") = py::bool_(reader_->errorInImages());
        PyErr_SetObject(type.ptr(), exc.ptr());
        throw py::error_already_set();
    }

    std::unique_ptr<orvel::IncrementalReader> reader_;
    std::vector<std::uint8_t> images_;
    std::vector<std::uint16_t> texts_;
    std::string lines_;
    bool ended_ = false;
};

}  // namespace

// A pool left out arrives as None, which bytesOf() turns into an empty one. __iter__ returns the
// object itself, so a second for loop goes on where the first stopped instead of starting over.
void bindIncremental(py::module_& m) {
    py::class_<PyIncrementalReader>(m, "IncrementalReader", R"doc(A document read as its bytes arrive.

IncrementalReader(images=None, texts=None): the pools of the documents to come.
feed(data) gives the next bytes, in any split; iterating gives the events
(Event objects, as PullParser's iteration gives them, values copied) of the
records complete so far and stops when more input is needed; iterate again
after the next feed. END_DOCUMENT ends the iteration for good; finish() says
the input has ended, so that a document cut short raises DocumentError with
the offset where its input stopped. next_document() goes on with the next
document of a stream (docs/format.md, "Streams of documents").)doc")
        .def(py::init<py::object, py::object>(), py::arg("images") = py::none(),
             py::arg("texts") = py::none())
        .def("feed", &PyIncrementalReader::feed, py::arg("data"), "The next bytes of the input (copied).")
        .def("finish", &PyIncrementalReader::finish, "No more input comes.")
        .def("next_document", &PyIncrementalReader::nextDocument,
             "After END_DOCUMENT: starts the next document of a stream from the bytes fed beyond it; "
             "False at the end of the stream (after finish) or before END_DOCUMENT.")
        .def_property_readonly(
            "needed", &PyIncrementalReader::needed,
            "After the iteration stopped for input: at least this many more bytes are needed.")
        .def_property_readonly("ended", &PyIncrementalReader::ended, "Whether the document has ended.")
        .def_property_readonly("consumed", &PyIncrementalReader::consumed,
                               "Bytes of the document taken so far (its header and whole records).")
        .def_property_readonly("at_end_of_stream", &PyIncrementalReader::atEndOfStream,
                               "Whether the input has ended with no byte of a further document.")
        .def("__iter__", [](py::object self) { return self; })
        .def("__next__", &PyIncrementalReader::next);
}

}  // namespace orvel_python
